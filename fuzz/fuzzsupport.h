#pragma once
// What the fuzz targets share: a message service that answers every box at once (runtime
// errors are reported through boxes, and a fuzz run must not wait for a click), the input cut
// into parts, and a check that stops the run with the case that broke a promise.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Installs the silent message service; cheap after the first call.
void init();

// The input as bytes.
QByteArray bytes(const uint8_t* data, size_t size);

// The input cut at NUL bytes into exactly count parts; the last takes the rest, missing parts
// are empty.
QList<QByteArray> parts(const QByteArray& data, int count);

// Reports a broken promise with what was compared and aborts, so that the fuzzer keeps the
// input as a crash and the regression run fails.
[[noreturn]] void fail(const char* what, const QString& detail);

} // namespace fuzz

#define FUZZ_CHECK(cond, detail)                                                                          \
    do {                                                                                                  \
        if (!(cond))                                                                                      \
            ::fuzz::fail(#cond, (detail));                                                                \
    } while (0)
