/*
 * Validates the search form and copies it into the global current-search state.
 * f_SearchWindowThinking walks the form in a fixed order and writes each value into its global as
 * soon as it is read. It stops at the first warning or declined question, so globals after that
 * step keep their older values. Price fields go through f_ParsePrice in the user's number format
 * and list fields through readList. The search text passes the Windows-1252 send check, then the
 * wildcard and term-length questions.
 */
#include "model/searchcheck.h"

#include "common/cp1252.h"
#include "common/numbers.h"
#include "common/text.h"
#include "core/runtimeerror.h"
#include "model/catfile.h"
#include "model/searchsyntax.h"
#include "model/searchstate.h"
#include "platform/messagebox.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

const QString kProc = QStringLiteral("f_SearchWindowThinking");

bool ticked(qint32 checkValue)
{
    // Only 1 counts; the grey state 2 reads as unticked.
    return checkValue == 1;
}

// The item data of a list; a list without a selected entry is a runtime failure that leaves
// the target as it was.
void readList(const ListChoice& list, qint32& target, const char* control)
{
    // An unselected list reports the error and returns without writing, so the global keeps its
    // earlier value.
    if (!list.selected()) {
        s_HandleRuntimeError(kProc, QString::fromLatin1(control), rterr::invalidCall());
        return;
    }
    target = list.itemData;
}

bool warn(const QString& text)
{
    // Returns false so a caller can fail with return warn(...).
    MsgBox(text, vbOKOnly | vbExclamation);
    return false;
}

// A price field: 0 when empty; nothing (after the warning) when it is no number of 0 or more.
std::optional<double> readPrice(const QString& text, const QString& warning)
{
    // Only an exactly empty field reads as 0; a field of blanks fails f_ParsePrice and warns.
    if (text.isEmpty())
        return 0.0;
    const std::optional<double> v = f_ParsePrice(text);
    if (!v || *v < 0) {
        warn(warning);
        return std::nullopt;
    }
    return v;
}

QString paragraphs(const QStringList& parts)
{
    return parts.join(QStringLiteral("\r\n\r\n"));
}

// The five bytes the code page leaves unassigned: the codec carries them as the C1 controls of
// the same number so that files round-trip, but they stand for no character, and only a paste
// puts one into a search text.
bool isUnassignedByte(char32_t u)
{
    return u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D;
}

bool askGoOn(const QString& title, const QStringList& parts)
{
    return MsgBox(paragraphs(parts), vbOKCancel | vbInformation, title) == vbOK;
}

} // namespace

std::optional<double> f_ParsePrice(const QString& text)
{
    const NumberLocale loc = f_UserNumberLocale();
    // Both signs are escaped because a group sign of "." would otherwise match any character.
    const QString d = QRegularExpression::escape(QString(loc.decimalSign));
    const QString g = QRegularExpression::escape(QString(loc.groupSign));
    // Group signs only between groups of three digits; the decimal sign at most once.
    const QRegularExpression re(QStringLiteral("^ *([+-]?)((?:\\d{1,3}(?:%1\\d{3})+|\\d+)(?:%2(\\d*))?|%2(\\d+)) *$")
                                    .arg(g, d));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Group 2 spans both number forms, and the steps below normalise it. With "." grouping and ","
    // decimal, "1.299,00" becomes "1299.00", ",5" becomes "0.5" and "12," becomes "12".
    QString number = m.captured(2);
    number.remove(loc.groupSign);
    number.replace(loc.decimalSign, QLatin1Char('.'));
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    if (number.startsWith(QLatin1Char('.')))
        number.prepend(QLatin1Char('0'));
    bool ok = false;
    // The C locale reads the normalised dot form whatever the user's settings are.
    const double v = QLocale::c().toDouble(number, &ok);
    if (!ok)
        return std::nullopt;
    // The sign was captured apart; "+" and no sign both give the positive value.
    return m.captured(1) == QStringLiteral("-") ? -v : v;
}

QString f_TrimSearchInput(const QString& text)
{
    return text.trimmed();
}

QStringList f_UnsendableCharacters(const QString& text)
{
    QStringList found;
    // toUcs4 joins surrogate pairs, so each loop step sees one whole character.
    for (const char32_t u : text.toUcs4()) {
        // Characters beyond the first plane have no code, whatever QChar would say of a half.
        const QString c = QString::fromUcs4(&u, 1);
        // The plane test comes first, so cp1252::code never sees half of a pair; contains keeps
        // each character once, at its first place.
        if ((u > 0xFFFF || cp1252::code(c.at(0)) < 0 || isUnassignedByte(u)) && !found.contains(c))
            found.append(c);
    }
    return found;
}

bool f_WarnUnsendable(const QString& text)
{
    const QStringList unsendable = f_UnsendableCharacters(text);
    if (unsendable.isEmpty())
        return false;
    warn(paragraphs({QStringLiteral("Der Suchtext enthält Zeichen, die nicht an eBay übertragen werden können: ")
                         + unsendable.join(QStringLiteral(" ")),
                     QStringLiteral("Bitte entferne oder ersetze diese Zeichen.")}));
    return true;
}

bool f_HasOverlongSearchTerm(const QString& text)
{
    // Splits at blanks; a piece of 99 characters is overlong, one of 98 is not.
    const QStringList pieces = f_SplitText(text, QStringLiteral(" "), -1, 0);
    for (const QString& piece : pieces)
        if (piece.size() > 98)
            return true;
    return false;
}

bool f_SearchWindowThinking(const SearchFormValues& form)
{
    g_SearchText = f_TrimSearchInput(form.ComboSearchText);
    g_SearchInDesc = ticked(form.chkSearchInDesc);
    g_SearchTippFehler = ticked(form.chkTippFehler);
    g_SearchRabatt = ticked(form.chkRabattsuche);
    g_SearchNacht = ticked(form.chkNachtsuche);

    // Reset before reading, so a refused price leaves 0, not the previous search's value.
    g_SearchPriceMin = 0;
    const std::optional<double> min = readPrice(form.txtPriceMin, QStringLiteral("Bitte einen gültigen Mindestpreis eingeben!"));
    if (!min)
        return false;
    g_SearchPriceMin = *min;

    g_SearchPriceMax = 0;
    const std::optional<double> max = readPrice(form.txtPriceMax, QStringLiteral("Bitte einen gültigen Maximalpreis eingeben!"));
    if (!max)
        return false;
    g_SearchPriceMax = *max;

    // A maximum of 0, also from an empty field, is never compared with the minimum.
    if (g_SearchPriceMax > 0 && g_SearchPriceMax < g_SearchPriceMin)
        return warn(QStringLiteral("Der Maximalpreis muß mindestens genauso hoch sein wie der Mindestpreis!"));

    g_SearchIncludeShipping = ticked(form.chkIncludeShipping);
    readList(form.ComboKategorie, g_SearchCatID, "ComboKategorie");
    readList(form.ComboCondition, g_SearchCondition, "ComboCondition");
    g_SearchPayPal = ticked(form.chkPayPal);
    readList(form.ComboBuyType, g_SearchBuyType, "ComboBuyType");

    g_SearchBidsValue = 0;
    g_SearchBidsMode = 0;
    // Starts at -1, so an unselected list, which leaves it untouched, falls through every branch
    // and keeps mode 0 and value 0. Worked values: 4 gives mode 3 and value 5, -5 gives mode 1 and
    // value 5, and -3 gives mode 1 and value 1.
    qint32 bids = -1;
    readList(form.ComboGebote, bids, "ComboGebote");
    if (bids == -2) {
        g_SearchBidsMode = 1;
    } else if (bids == -3) {
        g_SearchBidsMode = 1;
        g_SearchBidsValue = 1;
    } else if (bids >= 0) {
        g_SearchBidsMode = 3;
        g_SearchBidsValue = bids + 1;
    } else if (bids <= -4) {
        g_SearchBidsMode = 1;
        g_SearchBidsValue = -bids;
    }

    g_SearchPLZ.clear();
    g_SearchDistance = 0;
    // Only a distance past the list's first entry asks for a postal code; otherwise postal code
    // and distance stay cleared.
    if (form.ComboDistance.position > 0) {
        const QString plz = f_TrimSearchInput(form.txtPLZ);
        if (!f_IsValidPLZ(plz))
            return warn(QStringLiteral("Bitte eine gültige Postleitzahl aus Deutschland eingeben!"));
        g_SearchPLZ = plz;
        g_SearchDistance = form.ComboDistance.itemData;
    }

    readList(form.ComboEndet, g_SearchEndsWithin, "ComboEndet");
    readList(form.ComboBusinessType, g_SearchBusinessType, "ComboBusinessType");

    // An unselected list reports the error and leaves both location globals untouched. The
    // home-site entry switches the filter off but keeps the last location ID.
    if (!form.ComboLocation.selected()) {
        s_HandleRuntimeError(kProc, QStringLiteral("ComboLocation"), rterr::invalidCall());
    } else if (form.ComboLocation.itemData == kLocationHomeSite) {
        g_SearchLocationOn = 0;
    } else {
        g_SearchLocationID = form.ComboLocation.itemData;
        g_SearchLocationOn = 1;
    }

    g_SearchShipFree = ticked(form.chkShipFree);

    // The request is Windows-1252: any other character would reach eBay as "?", a search for
    // something else than the user typed.
    if (f_WarnUnsendable(g_SearchText))
        return false;

    // A category counts only when it is set and not in the flag list.
    const bool subcategory = g_SearchCatID != 0 && !f_IsCatIDInFlagList(g_SearchCatID);
    if (g_SearchText.isEmpty() && !subcategory)
        return warn(QStringLiteral("Es muß mindestens ein Suchtext oder eine Unterkategorie angegeben werden."));

    // A declined wildcard question ends the check; an accepted one goes on to the length test.
    if (f_HasLeadingWildcard(g_SearchText)) {
        if (!askGoOn(QStringLiteral("Hinweis zum Jokerzeichen"),
                     {QStringLiteral("Das Jokerzeichen (*) kann nur HINTER Suchbegriffen eingesetzt werden, z.B.:"),
                      QStringLiteral("fahrrad* (sucht Fahrrad, Fahrradsitz, Fahrradhelm, etc.)"),
                      QStringLiteral("Die Verwendung des Jokers VOR Suchbegriffen wird seitens eBay nicht "
                                     "unterstützt. Der Begriff mit dem vorangestellten Joker wird bei der Suche "
                                     "ignoriert!"),
                      QStringLiteral("Soll die Suche trotzdem gestartet werden?")}))
            return false;
    }

    if (f_HasOverlongSearchTerm(g_SearchText)) {
        // As the last check, the answer to this question becomes the result.
        return askGoOn(QStringLiteral("Maximale Länge pro Suchbegriff"),
                       {QStringLiteral("Die maximale Länge pro Suchbegriff beträgt 98 Zeichen. Dies gilt auch für "
                                       "Wortlisten, die mit Komma getrennt werden."),
                        QStringLiteral("Bitte setze nach spätestens 98 Zeichen ein Leerzeichen, ansonsten werden die "
                                       "überlangen Wortfolgen ignoriert."),
                        QStringLiteral("Soll die Suche trotzdem gestartet werden?")});
    }
    return true;
}
