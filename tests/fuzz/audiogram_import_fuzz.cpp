#include "core/audiometry/audiogram_import.h"

#include <cstddef>
#include <cstdint>

namespace {

// Whatever the input, every slot keeps its three characters and every flag is "m" or blank,
// and a failed read leaves the set cleared.
void check(const zentora::AudiogramImportResult& result, const zentora::ThresholdSet& set) {
    for (int i = 0; i < zentora::kSlotCount; ++i) {
        if (set.air[i].size() != 3 || set.bone[i].size() != 3)
            __builtin_trap();
        for (QChar flag : {set.airMask[i], set.boneMask[i]})
            if (flag != zentora::kMasked && flag != zentora::kNotMasked)
                __builtin_trap();
    }
    if (!result.ok && !(set == zentora::ThresholdSet()))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    zentora::ThresholdSet set;
    check(zentora::ImportAudiogramXml(bytes, set), set);
    check(zentora::ImportMedrxText(bytes, set), set);
    return 0;
}
