/*
 * Helpers for the fuzz targets. init installs a message service that answers every box with OK.
 * parts cuts the input at NUL bytes. fail prints the broken check and aborts.
 */
#include "fuzzsupport.h"

#include "platform/messagebox.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {
namespace {

class SilentMessages final : public MessageService {
public:
    int show(const QString&, int, const QString&) override { return vbOK; }
};

} // namespace

void init()
{
    static SilentMessages silent;
    // The comma expression makes the installation happen once, as part of the static's one-time
    // initialisation.
    static const bool installed = (setMessageService(&silent), true);
    (void)installed;
}

QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QList<QByteArray> parts(const QByteArray& data, int count)
{
    QList<QByteArray> out;
    qsizetype from = 0;
    for (int i = 0; i < count; ++i) {
        // When the input is exhausted or this is the last part, the rest or an empty array is
        // taken. Example: "a\0b" with count 3 gives "a", "b", "".
        if (i == count - 1 || from > data.size()) {
            out << (from <= data.size() ? data.mid(from) : QByteArray());
            from = data.size() + 1;
            continue;
        }
        const qsizetype nul = data.indexOf('\0', from);
        const qsizetype end = nul < 0 ? data.size() : nul;
        out << data.mid(from, end - from);
        from = end + 1;
    }
    return out;
}

void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.toUtf8().constData());
    // The abort makes the fuzzer store the input as a crash.
    std::abort();
}

} // namespace fuzz
