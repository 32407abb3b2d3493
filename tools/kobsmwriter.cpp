// Build-time writer of language modules: kobsmwriter <source> <output> [--rebase URL] [--sm-version N]
#include "common/cp1252.h"
#include "core/languagemodulewriter.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv)
{
    // Usage errors return 2; read, build and write failures return 1.
    if (argc < 3) {
        std::fprintf(stderr, "usage: kobsmwriter <source> <output> [--rebase URL] [--sm-version N]\n");
        return 2;
    }
    SMWriterOptions options;
    // Options come in pairs after the two paths. With argc 6, the pair at 3 and 4 is read and a
    // lone argv[5] is ignored by i + 1 < argc.
    for (int i = 3; i + 1 < argc; i += 2) {
        const QString opt = QString::fromLocal8Bit(argv[i]);
        if (opt == QLatin1String("--rebase")) {
            options.rebaseUrl = QString::fromLocal8Bit(argv[i + 1]);
        } else if (opt == QLatin1String("--sm-version")) {
            // toInt gives 0 for text that is not a number.
            options.smVersion = QString::fromLocal8Bit(argv[i + 1]).toInt();
        } else {
            std::fprintf(stderr, "kobsmwriter: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kobsmwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    // The source is kept in UTF-8 so that it reads well in any editor; the module is cp1252.
    const QString source = QString::fromUtf8(in.readAll());
    QString error;
    const QString module = f_BuildSMFromSource(source, options, &error);
    // An empty module means the build failed; error then holds the reason.
    if (module.isEmpty()) {
        std::fprintf(stderr, "kobsmwriter: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // QSaveFile replaces the output only on commit, so a failed write leaves any earlier file
    // untouched.
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(cp1252::encode(module)) < 0 || !out.commit()) {
        std::fprintf(stderr, "kobsmwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
