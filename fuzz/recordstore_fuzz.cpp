// The record store's text form, as the watch list and the search masks read it from disk:
// whatever was read is written, read back and written again without losing a record.
#include "fuzzsupport.h"

#include "common/clsSearchmask.h"
#include "common/clsWatch.h"
#include "common/cp1252.h"

namespace {

template <class Store>
void roundTrip(const QString& text)
{
    Store first;
    first.ReadText(text);
    const QString written = first.WriteText();
    Store second;
    second.ReadText(written);
    FUZZ_CHECK(second.ItemCount() == first.ItemCount(),
               QStringLiteral("%1 records read, %2 after writing them").arg(first.ItemCount()).arg(second.ItemCount()));
    FUZZ_CHECK(second.WriteText() == written, QStringLiteral("the text changed on its way through the store"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const QString text = cp1252::decode(fuzz::bytes(data, size));
    roundTrip<clsWatch>(text);
    roundTrip<clsSearchmask>(text);
    return 0;
}
