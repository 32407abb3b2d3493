#include "frame/runtimeerror.h"

#include <QDebug>

// Placeholder until the report, its files and its box exist.
void s_HandleRuntimeError(const QString& procName, const QString& extraInfo, const RuntimeError& error)
{
    qWarning().noquote() << "runtime error in" << procName << extraInfo << error.number << error.description;
}
