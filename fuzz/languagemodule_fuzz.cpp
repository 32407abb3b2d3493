// The language module: its file (head, "[body]" marker, enciphered body lines, check-sum
// line) and the body's keys and tables. The first byte chooses the form of the rest:
//  even: a module source, built into a module file the way the build makes ours; a module
//        that builds must pass the file check and read;
//  odd:  a module file as it could come from the server, given a matching check-sum line so
//        that the reader gets past the check and parses what follows.
#include "fuzzsupport.h"

#include "common/cp1252.h"
#include "common/crc32.h"
#include "common/files.h"
#include "core/globals.h"
#include "core/languagemodule.h"
#include "core/languagemodulewriter.h"

#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    if (size == 0)
        return 0;
    static QTemporaryDir dir;
    g_SMFile = dir.filePath(QStringLiteral("kobsm4.lng"));
    const QByteArray rest = fuzz::bytes(data + 1, size - 1);
    const QString crlf = QStringLiteral("\r\n");

    if ((data[0] & 1) == 0) {
        QString error;
        const QString module = f_BuildSMFromSource(QString::fromUtf8(rest), SMWriterOptions(), &error);
        if (module.isEmpty())
            return 0;
        FUZZ_CHECK(f_IsValidSMText(module), module);
        FUZZ_CHECK(f_WriteFile(g_SMFile, module), g_SMFile);
        FUZZ_CHECK(f_ReadSM(), module);
        return 0;
    }

    QString file = cp1252::decode(rest);
    if (!file.endsWith(crlf))
        file += crlf;
    file += QString::number(quint32(f_CRC32String(file)), 16).toUpper() + crlf;
    const bool valid = f_IsValidSMText(file);
    if (!f_WriteFile(g_SMFile, file))
        return 0;
    // A file that passes the check reads; one that does not is refused as a whole.
    FUZZ_CHECK(f_ReadSM() == valid, file);
    (void)f_GetHTMLKEYheaderParm(file, QStringLiteral("sm_version"));
    return 0;
}
