#pragma once
// The shipped language module as the demo server writes it for a program it starts: every eBay
// address sent to the loopback server at baseUrl. The bytes of "kobsm4.lng"; empty, with the
// writer's reason in error, where the module could not be built.
#include "common/cp1252.h"
#include "core/languagemodulewriter.h"

#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray demoModuleBytes(const QString& baseUrl, QString* error)
{
    QFile source(QStringLiteral(KOB_SOURCE_DIR "/data/language-module.txt"));
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return QByteArray();
    }
    SMWriterOptions options;
    options.rebaseUrl = baseUrl;
    const QString module = f_BuildSMFromSource(QString::fromUtf8(source.readAll()), options, error);
    return module.isEmpty() ? QByteArray() : cp1252::encode(module);
}
