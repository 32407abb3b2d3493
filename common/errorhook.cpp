/*
 * Reports runtime errors through one replaceable process-wide handler, and builds the errors the
 * program raises itself. s_HandleRuntimeError passes each report to the installed handler, or
 * prints a warning while none is set. The rterr functions pair each fixed number with its German
 * description and an optional detail.
 */
#include "common/errorhook.h"

#include <QtDebug>

namespace {
RuntimeErrorHandler& handler()
{
    // A function-local static is built on first use, so a report made while another file's statics
    // are still being initialised finds it.
    static RuntimeErrorHandler h;
    return h;
}
} // namespace

void s_HandleRuntimeError(const QString& procName, const QString& extraInfo, const RuntimeError& error)
{
    // An empty std::function tests false, so the warning is printed only until a real handler is
    // installed.
    if (handler()) {
        handler()(procName, extraInfo, error);
        return;
    }
    qWarning().noquote() << "runtime error in" << procName << error.number << error.description << extraInfo;
}

void setRuntimeErrorHandler(RuntimeErrorHandler h)
{
    handler() = std::move(h);
}

namespace rterr {
namespace {
RuntimeError make(qint32 number, const QString& description, const QString& detail)
{
    // With an empty detail the description stands alone; pathAccess("/tmp/a") gives "Fehler beim
    // Zugriff auf Pfad/Datei: /tmp/a".
    return RuntimeError{number, detail.isEmpty() ? description : description + QStringLiteral(": ") + detail};
}
} // namespace

RuntimeError invalidCall(const QString& detail)
{
    return make(5, QStringLiteral("Ungültiger Prozeduraufruf oder ungültiges Argument"), detail);
}
RuntimeError outOfMemory(const QString& detail)
{
    return make(7, QStringLiteral("Nicht genügend Speicher"), detail);
}
RuntimeError subscript(const QString& detail)
{
    return make(9, QStringLiteral("Index außerhalb des gültigen Bereichs"), detail);
}
RuntimeError typeMismatch(const QString& detail)
{
    return make(13, QStringLiteral("Typen unverträglich"), detail);
}
RuntimeError deviceIO(const QString& detail)
{
    return make(57, QStringLiteral("Fehler beim Lesen/Schreiben auf dem Gerät"), detail);
}
RuntimeError pathAccess(const QString& detail)
{
    return make(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"), detail);
}
RuntimeError keyInUse(const QString& detail)
{
    return make(457, QStringLiteral("Dieser Schlüssel ist bereits einem Element dieser Auflistung zugeordnet"), detail);
}
} // namespace rterr
