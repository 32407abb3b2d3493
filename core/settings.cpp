#include "core/settings.h"

#include "common/cipher.h"
#include "common/clsSearchmask.h"
#include "common/datetime.h"
#include "common/IniFile.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/window.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/DataFile.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

qint32 g_InetTimeout = 30;
bool g_UseProxy = false;
QString g_ProxyUsername;
QString g_ProxyPort;
QString g_ProxyServer;
qint32 g_ProxyType = 3;
QString g_ProxyPW;
bool g_ProxyAuth = false;
bool g_LoadXXLPic = true;
qint32 g_RemindDefault = 30;
bool g_UpdateCheck = true;
bool g_ConvertToEUR = true;
bool g_SearchManyHits = true;
bool g_OpenWithSingleClick = false;
bool g_SaveMaskOnExit = true;
qint32 g_GridRowHeight = 30;
qint32 g_GridFontSize = 8;

namespace {

SettingsWindowSeam* g_seam = nullptr;

const QString kInternet = QStringLiteral("internet");
const QString kGeneral = QStringLiteral("general");
const QString kScreen = QStringLiteral("screen");
const QString kGrid = QStringLiteral("grid");
const QString kSearch = QStringLiteral("search");

qint32 nonNegative(const QString& text, qint32 fallback)
{
    return f_IsNonNegativeLong(text) ? f_ToLong(text) : fallback;
}

qint32 nonNegativeWithin(const QString& text, qint32 low, qint32 high, qint32 fallback)
{
    const qint32 v = nonNegative(text, fallback);
    return v >= low && v <= high ? v : fallback;
}

QString boolText(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

// The locale-independent number form: point as decimal separator, a leading blank when not
// negative.
QString numberText(double v)
{
    QString s = QString::number(v, 'g', 15).toUpper();
    return v >= 0 ? u' ' + s : s;
}

double readNumber(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? v : 0.0;
}

// Sets one value in the file's image and remembers whether any was refused; the rest of the
// values are still set. A null text must never reach the file layer: it would delete the key.
class Writer {
public:
    explicit Writer(IniFile& ini) : m_ini(ini) {}
    void operator()(const QString& section, const QString& key, const QString& value)
    {
        const QString v = value.isNull() ? QStringLiteral("") : value;
        if (!m_ini.setValue(section, key, v))
            m_failed = true;
    }
    void remove(const QString& section, const QString& key)
    {
        if (!m_ini.setValue(section, key, QString()))
            m_failed = true;
    }
    bool failed() const { return m_failed; }

private:
    IniFile& m_ini;
    bool m_failed = false;
};

QString queryKey(int i)
{
    return QStringLiteral("query_%1").arg(i);
}

void putProgramSettings(IniFile& ini, Writer& write);

} // namespace

void setSettingsWindowSeam(SettingsWindowSeam* seam)
{
    g_seam = seam;
}

SettingsWindowSeam* settingsWindowSeam()
{
    return g_seam;
}

ScreenMetrics f_CurrentScreenMetrics()
{
    ScreenMetrics m;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return m;
    m.twipsPerPixelX = 1440.0 / primary->logicalDotsPerInchX();
    m.twipsPerPixelY = 1440.0 / primary->logicalDotsPerInchY();
    m.screenPixels = primary->geometry().size();
    m.availablePixels = f_AvailableAreas();
    return m;
}

MainPlacement f_MainPlacementFromINI(const QString& state, const QString& width, const QString& height,
                                     const QString& top, const QString& left, const ScreenMetrics& screen)
{
    const double tx = screen.twipsPerPixelX, ty = screen.twipsPerPixelY;
    const int screenW = screen.screenPixels.width(), screenH = screen.screenPixels.height();
    MainPlacement p;

    if (f_IsNonNegativeLong(state)) {
        // A minimised window comes back normal; values that are no window state read as normal.
        const qint32 s = f_ToLong(state);
        p.state = s == 2 ? 2 : 0;
    } else {
        p.state = screenW > 800 ? 0 : 2;
    }
    const int roomW = screen.availablePixels.isEmpty() ? screenW : screen.availablePixels.first().width();
    const int firstW = qMax(800, qMin(screen.wantedWidth, roomW));
    p.width = f_IsNonNegativeLong(width) ? f_ToLong(width) : (screenW > 800 ? firstW * tx : (screenW - 100) * tx);
    p.height = f_IsNonNegativeLong(height) ? f_ToLong(height) : (screenH > 600 ? 600 * ty : (screenH - 100) * ty);
    p.top = f_IsLong(top) ? f_ToLong(top) : screenH * ty / 2 - p.height / 2;
    p.left = f_IsLong(left) ? f_ToLong(left) : screenW * tx / 2 - p.width / 2;

    // A place saved on a larger screen, or on a screen that is gone (or edited by hand), would
    // open the window with its edges, or all of it, where nobody can reach them: the window
    // comes back, frame included, into the free area of the screen it is on, shrunk where it
    // is larger. A place that fits is kept as it was.
    if (!screen.availablePixels.isEmpty() && tx > 0 && ty > 0) {
        const QMargins& m = screen.frameMargins;
        const QRect frame(qRound(p.left / tx), qRound(p.top / ty), qMax(1, qRound(p.width / tx)) + m.left() + m.right(),
                          qMax(1, qRound(p.height / ty)) + m.top() + m.bottom());
        const QRect fitted = f_FitInside(frame, f_AreaFor(frame, screen.availablePixels),
                                         screen.minimumSize.expandedTo(QSize(0, 0)).grownBy(m));
        if (fitted.topLeft() != frame.topLeft()) {
            p.left = fitted.left() * tx;
            p.top = fitted.top() * ty;
        }
        if (fitted.width() != frame.width())
            p.width = (fitted.width() - m.left() - m.right()) * tx;
        if (fitted.height() != frame.height())
            p.height = (fitted.height() - m.top() - m.bottom()) * ty;
    }
    return p;
}

bool f_ReadProgramSettings()
{
    // One image of the file; while it cannot be read, of what an earlier session kept beside it.
    IniFile ini;
    ini.setText(g_INIData.readAndTell());
    const auto read = [&ini](const QString& section, const QString& key) { return ini.value(section, key); };

    g_InetTimeout = nonNegative(read(kInternet, QStringLiteral("inet_timeout")), 30);
    g_UseProxy = f_ParseBoolean(read(kInternet, QStringLiteral("use_proxy")), false);
    g_ProxyUsername = read(kInternet, QStringLiteral("proxy_username"));
    g_ProxyPort = read(kInternet, QStringLiteral("proxy_port"));
    g_ProxyServer = read(kInternet, QStringLiteral("proxy_server"));
    g_ProxyType = nonNegative(read(kInternet, QStringLiteral("proxy_type")), 3);
    g_ProxyPW = f_Decrypt(read(kInternet, QStringLiteral("proxy_pw")), kProxyPWKey);
    g_ProxyAuth = f_ParseBoolean(read(kInternet, QStringLiteral("proxy_auth")), false);

    g_BrowserIE = f_ParseBoolean(read(kGeneral, QStringLiteral("browser_ie")), false);
    g_LoadXXLPic = f_ParseBoolean(read(kGeneral, QStringLiteral("load_xxl_pic")), true);
    const QString remind = read(kGeneral, QStringLiteral("remind_default"));
    g_RemindDefault = f_IsLong(remind) ? f_ToLong(remind) : 30;
    g_UpdateCheck = f_ParseBoolean(read(kGeneral, QStringLiteral("update_check")), true);
    g_PCTimeDiff = readNumber(read(kGeneral, QStringLiteral("pc_time_diff")));
    g_ConvertToEUR = f_ParseBoolean(read(kGeneral, QStringLiteral("convert_to_eur")), true);
    g_SearchManyHits = f_ParseBoolean(read(kGeneral, QStringLiteral("search_many_hits")), true);
    g_OpenWithSingleClick = f_ParseBoolean(read(kGeneral, QStringLiteral("open_with_single_click")), false);
    g_SaveMaskOnExit = f_ParseBoolean(read(kGeneral, QStringLiteral("save_mask_on_exit")), true);

    SettingsWindowSeam* seam = g_seam;
    if (seam) {
        seam->applyMainPlacement(f_MainPlacementFromINI(
            read(kScreen, QStringLiteral("main_state")), read(kScreen, QStringLiteral("main_width")),
            read(kScreen, QStringLiteral("main_height")), read(kScreen, QStringLiteral("main_top")),
            read(kScreen, QStringLiteral("main_left")), seam->screenMetrics()));

        const QString layout = read(kGrid, QStringLiteral("grid_layout2"));
        if (!layout.isEmpty())
            seam->setGridLayout(layout);
        if (layout.isEmpty() || seam->countVisibleCols() == 0)
            for (int col = 1; col <= seam->gridColCount(); ++col)
                seam->setGridColVisible(col, seam->isDefaultVisibleColumn(col));

        const QString sorting = read(kGrid, QStringLiteral("grid_sorting2"));
        if (!sorting.isEmpty())
            seam->setGridSortLayout(sorting);
        else
            seam->sortByEndTime();
    }

    g_GridRowHeight = nonNegativeWithin(read(kGrid, QStringLiteral("grid_row_height")), 16, 300, 30);
    g_GridFontSize = nonNegativeWithin(read(kGrid, QStringLiteral("grid_font_size")), 6, 20, 8);

    if (seam) {
        for (int i = 1; i <= 9999; ++i) {
            const QString query = read(kSearch, queryKey(i));
            if (query.isEmpty())
                break;
            seam->addSearchHistory(query);
        }
    }

    if (g_SaveMaskOnExit) {
        (*g_Searchmask).ReadText(g_SearchData.readAndTell());
        if (seam)
            seam->loadSearchMaskFromDAT(kSavedSearchFormKey);
    }

    if (seam)
        seam->useGlobalViewOptions();

    // What this session starts on, as the writer would write it: a session that could not
    // read the file writes only what it changed from this.
    IniFile started;
    Writer note(started);
    putProgramSettings(started, note);
    g_INIData.noteStartValues(started);
    // The program measures the clock's difference to eBay's itself; the user never sets it.
    g_INIData.noteMeasured(kGeneral, QStringLiteral("pc_time_diff"));
    return true;
}

void s_NoteProgramSettingsSet()
{
    IniFile image;
    Writer write(image);
    putProgramSettings(image, write);
    g_INIData.noteSet(image);
}

void s_NoteSearchHistoryChanged()
{
    SettingsWindowSeam* seam = g_seam;
    if (!seam)
        return;
    IniFile image;
    const QStringList history = seam->searchHistory();
    for (int i = 1; i <= kMaxSearchHistory && i <= history.size(); ++i)
        image.setValue(kSearch, queryKey(i), history[i - 1]);
    g_INIData.noteSet(image);
}

namespace {

// Every key the writer writes, with the values the program and its main window hold now.
void putProgramSettings(IniFile& ini, Writer& write)
{
    write(kGeneral, QStringLiteral("browser_ie"), boolText(g_BrowserIE));
    write(kGeneral, QStringLiteral("version"), g_VersionString);
    write(kGeneral, QStringLiteral("load_xxl_pic"), boolText(g_LoadXXLPic));
    write(kGeneral, QStringLiteral("remind_default"), QString::number(g_RemindDefault));
    write(kGeneral, QStringLiteral("update_check"), boolText(g_UpdateCheck));
    write(kGeneral, QStringLiteral("pc_time_diff"), numberText(g_PCTimeDiff));
    write(kGeneral, QStringLiteral("convert_to_eur"), boolText(g_ConvertToEUR));
    write(kGeneral, QStringLiteral("search_many_hits"), boolText(g_SearchManyHits));
    write(kGeneral, QStringLiteral("open_with_single_click"), boolText(g_OpenWithSingleClick));
    write(kGeneral, QStringLiteral("save_mask_on_exit"), boolText(g_SaveMaskOnExit));

    write(kInternet, QStringLiteral("inet_timeout"), QString::number(g_InetTimeout));
    write(kInternet, QStringLiteral("use_proxy"), boolText(g_UseProxy));
    write(kInternet, QStringLiteral("proxy_username"), g_ProxyUsername);
    write(kInternet, QStringLiteral("proxy_pw"), f_Encrypt(g_ProxyPW, kProxyPWKey));
    write(kInternet, QStringLiteral("proxy_auth"), boolText(g_ProxyAuth));
    write(kInternet, QStringLiteral("proxy_port"), g_ProxyPort);
    write(kInternet, QStringLiteral("proxy_server"), g_ProxyServer);
    write(kInternet, QStringLiteral("proxy_type"), QString::number(g_ProxyType));

    SettingsWindowSeam* seam = g_seam;
    if (seam) {
        const MainPlacement p = seam->mainPlacement();
        write(kScreen, QStringLiteral("main_top"), QString::number(qRound(p.top)));
        write(kScreen, QStringLiteral("main_left"), QString::number(qRound(p.left)));
        write(kScreen, QStringLiteral("main_width"), QString::number(qRound(p.width)));
        write(kScreen, QStringLiteral("main_height"), QString::number(qRound(p.height)));
        write(kScreen, QStringLiteral("main_state"), QString::number(p.state));

        write(kGrid, QStringLiteral("grid_layout2"), seam->gridLayout());
        write(kGrid, QStringLiteral("grid_sorting2"), seam->gridSortLayout());
    }
    write(kGrid, QStringLiteral("grid_row_height"), QString::number(g_GridRowHeight));
    write(kGrid, QStringLiteral("grid_font_size"), QString::number(g_GridFontSize));

    if (seam) {
        const QStringList history = seam->searchHistory();
        for (int i = 1; i <= kMaxSearchHistory; ++i) {
            if (i <= history.size())
                write(kSearch, queryKey(i), history[i - 1]);
            else
                write.remove(kSearch, queryKey(i));
        }
        // Entries beyond the limit, left by older versions or by hand, go as well: the reader
        // would bring them back otherwise.
        for (int i = kMaxSearchHistory + 1; i <= 9999 && !ini.value(kSearch, queryKey(i)).isEmpty(); ++i)
            write.remove(kSearch, queryKey(i));
    }
}

} // namespace

QStringList s_WriteProgramSettings()
{
    QStringList unwritten;
    // Every key goes into one image of the file, which replaces the file once: a process
    // killed during the closing leaves the settings all old or all new.
    // While the file cannot be read, the image is what this session keeps beside it, and only
    // what the session changed goes there: the file's other sections and values would be lost
    // if it were replaced.
    IniFile ini;
    ini.setText(g_INIData.readAndTell());
    Writer write(ini);
    putProgramSettings(ini, write);

    const bool saved = g_INIData.write(ini.text());

    // The same for search.dat: one that could not be read keeps its masks, and the form goes
    // into the file beside it.
    SettingsWindowSeam* seam = g_seam;
    if (g_SaveMaskOnExit && seam) {
        (*g_Searchmask).ReadText(g_SearchData.readAndTell());
        (*g_Searchmask).DelItem(kSavedSearchFormKey);
        seam->addNewMaskToDAT(kSavedSearchFormKey);
        if (!g_SearchData.write((*g_Searchmask).WriteText()))
            unwritten << g_SearchData.writeTarget();
    }
    if (!saved || write.failed())
        unwritten.prepend(g_INIData.writeTarget());
    return unwritten;
}
