/*
 * Interprets a key's recipe: f_GetHTMLkeyResult fetches step after step from g_HTMLKeyPool until
 * the end mark, and runStep applies each code to the working text T and the 1-based position Pos.
 * A step that throws StepFailed gets T restored and is reported as runtime error 5. When T becomes
 * empty, the run jumps to the next step with code 21, which restarts from the input, or stops with
 * the empty text.
 */
#include "core/htmlkeys.h"

#include "common/numbers.h"
#include "common/text.h"
#include "core/clsHTMLKeyPool.h"
#include "core/globalobjects.h"
#include "core/recipetext.h"
#include "core/runtimeerror.h"

namespace {

constexpr auto ci = Qt::CaseInsensitive;

// A step that cannot be carried out: the run reports it and keeps the text of before.
struct StepFailed {
    QString why;
};

// Throws instead of returning a value, so codes 13 and 14 leave T unchanged when the parameter is
// not a whole number, for example "abc".
qint32 wholeNumber(const QString& p)
{
    if (!f_IsLong(p))
        throw StepFailed{QStringLiteral("Parameter ist keine ganze Zahl: ") + p};
    return f_ToLong(p);
}

enum class Flow { Next, End };

// Codes 28 and 29 move Pos to a found occurrence (0-based index `at`); nothing found ends the
// search there: Pos 0 and an empty text.
void moveToOccurrence(qsizetype at, qint32& pos, QString& t)
{
    if (at >= 0) {
        // at is 0-based, so an occurrence at index 4 gives Pos 5.
        pos = qint32(at + 1);
    } else {
        pos = 0;
        t.clear();
    }
}

// Carries out one step on T and Pos. Returns End when the step ends the run.
Flow runStep(qint32 code, const QString& p, QString& t, qint32& pos, const QString& input)
{
    switch (code) {
    case -1:
    case 0:
        t = p;
        return Flow::End;
    case 1: {
        qint32 start = 0;
        t = f_GetElementByTag(t, p, false, start);
        break;
    }
    case 2: {
        qint32 start = 0;
        const QString r = f_GetElementByTag(t, p, false, start);
        if (!r.isEmpty())
            t = r;
        break;
    }
    case 3:
        t = f_GetLastElementContent(t, p);
        break;
    case 4:
        if (!t.contains(p, ci))
            t.clear();
        break;
    case 5:
        if (t.contains(p, ci))
            t.clear();
        break;
    case 6:
    // Both cut T after the first case-insensitive occurrence: T "ab=cd" with "=" gives "cd". When
    // nothing is found, 6 empties T and 7 leaves it.
    case 7: {
        const qsizetype at = t.indexOf(p, 0, ci);
        if (at >= 0)
            t = t.mid(at + p.size());
        else if (code == 6)
            t.clear();
        break;
    }
    case 8:
    case 10: {
        const qsizetype at = t.indexOf(p, 0, ci);
        if (at >= 0)
            t = t.left(at);
        else if (code == 8)
            t.clear();
        break;
    }
    case 9: {
        // Keeps T up to and including the occurrence: T "ab=cd" with "=" gives "ab=".
        const qsizetype at = t.indexOf(p, 0, ci);
        t = at >= 0 ? t.left(at + p.size()) : QString();
        break;
    }
    case 11: {
        const qsizetype at = t.lastIndexOf(p, -1, ci);
        t = at >= 0 ? t.mid(at + p.size()) : QString();
        break;
    }
    case 12: {
        const qsizetype at = t.lastIndexOf(p, -1, ci);
        t = at >= 0 ? t.left(at) : QString();
        break;
    }
    case 13: {
        // Drops the last n characters: "abcde" with 2 gives "abc". An n larger than T fails, and a
        // negative n counts as 0.
        const qint32 n = wholeNumber(p);
        if (n > t.size())
            throw StepFailed{QStringLiteral("Text zu kurz")};
        t = t.left(t.size() - qMax(n, 0));
        break;
    }
    case 14: {
        const qint32 n = wholeNumber(p);
        // Position n is 1-based: "abcde" with 3 gives "cde". A position past the end leaves T
        // empty.
        if (n < 1)
            throw StepFailed{QStringLiteral("Position unter 1")};
        t = t.mid(n - 1);
        break;
    }
    case 15: {
        // The parameter splits at its first bar, so the replacement may itself contain bars.
        const qsizetype bar = p.indexOf(u'|');
        if (bar < 0)
            throw StepFailed{QStringLiteral("Parameter ohne |")};
        t = f_Replace(t, p.left(bar), p.mid(bar + 1), 1, 2147483647, 1);
        break;
    }
    case 16:
        t = t + p;
        break;
    case 17:
        t = p + t;
        break;
    case 18:
        if (f_InStrLike(1, t, p, 1) == 0)
            t.clear();
        break;
    case 19:
        if (f_InStrLike(1, t, p, 1) != 0)
            t.clear();
        break;
    case 20:
        t = XTrim(t, p);
        break;
    case 21:
        // Reached with text left, the previous alternative has succeeded and the run ends with it.
        // Otherwise the next alternative starts from the input at Pos 1.
        if (!t.isEmpty())
            return Flow::End;
        t = input;
        pos = 1;
        break;
    case 22:
        t = f_GetJVar(t, p);
        break;
    case 23:
        t = f_GetURLParameter(t, p);
        break;
    case 24:
        if (!f_StrEqual(t, p, true))
            t.clear();
        break;
    case 25:
        if (f_StrEqual(t, p, true))
            t.clear();
        break;
    case 26:
        t = p;
        break;
    case 27:
        t = f_GetMetaTag(t, p);
        break;
    case 28:
        // The search starts at index pos, one character after the occurrence at 1-based Pos, so a
        // repeated 28 finds the next occurrence.
        moveToOccurrence(t.indexOf(p, pos, ci), pos, t);
        break;
    case 29: {
        if (pos == 0)
            break;
        if (pos == 1)
            throw StepFailed{QStringLiteral("kein Platz vor Position 1")};
        // Only the text before Pos is searched backwards: with Pos 5, indices 0 to 3.
        moveToOccurrence(t.left(pos - 1).lastIndexOf(p, -1, ci), pos, t);
        break;
    }
    case 30:
        t = t.left(pos);
        break;
    case 31:
        if (pos < 1)
            throw StepFailed{QStringLiteral("Position 0")};
        t = t.mid(pos - 1);
        break;
    case 32: {
        qint32 start = 0;
        t = f_GetElementByTag(t, p, true, start);
        break;
    }
    case 33: {
        const qsizetype at = t.indexOf(p, 0, ci);
        t = at >= 0 ? t.mid(at) : QString();
        break;
    }
    case 34: {
        // The result is used as 1-based, with 0 for not found; T continues after the word.
        const qint32 at = f_FindWordPos(t, p);
        t = at > 0 ? t.mid(at - 1 + p.size()) : QString();
        break;
    }
    case 35: {
        const qint32 at = f_FirstVisibleCharPos(t);
        if (at >= 1)
            t = t.mid(at - 1);
        break;
    }
    case 36:
        return Flow::End;
    case 37:
        if (!f_ContainsAny(t, p))
            t.clear();
        break;
    case 38:
        if (!f_ContainsAll(t, p))
            t.clear();
        break;
    case 39:
        t = f_StripHTMLTags(t);
        break;
    default:
        break;
    }
    return Flow::Next;
}

} // namespace

QString f_GetHTMLkeyResult(qint32 keyNo, const QString& input)
{
    const clsHTMLKeyPool& pool = *g_HTMLKeyPool;
    QString t = input;
    qint32 pos = 0;
    for (qint32 j = 0;; ++j) {
        // Steps are read from 0 upward, and the first missing number ends the recipe just as the
        // end mark that fillKeys stores behind each key does.
        const qint32 code = pool.GetBefehl(keyNo, j);
        if (code == clsHTMLKeyPool::kEndMark)
            return t;
        const QString p = pool.GetParameter(keyNo, j);
        // Saved so that a failed step leaves T as it was; Pos is not saved.
        const QString before = t;
        try {
            if (runStep(code, p, t, pos, input) == Flow::End)
                return t;
        } catch (const StepFailed& failed) {
            t = before;
            s_HandleRuntimeError(QStringLiteral("f_GetHTMLkeyResult"),
                                 QStringLiteral("key %1 step %2 code %3").arg(keyNo).arg(j).arg(code),
                                 RuntimeError{5, failed.why});
        }
        if (t.isEmpty()) {
            // An emptied alternative gives way to the next one after a 21, which starts
            // again from the input.
            for (qint32 k = j + 1;; ++k) {
                const qint32 ahead = pool.GetBefehl(keyNo, k);
                if (ahead == clsHTMLKeyPool::kEndMark)
                    break;
                if (ahead == 21) {
                    t = input;
                    pos = 1;
                    // j is set to the 21's step, so the loop's ++j carries on after it. T already
                    // holds the input, and the 21 itself is not run.
                    j = k;
                    break;
                }
            }
            if (t.isEmpty())
                return t;
        }
    }
}
