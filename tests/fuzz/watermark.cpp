// The bootstrap's watermark policy object and the colour parser on any JSON, with what
// the overlay draws from them: an opaque colour and an opacity within its bounds.
#include "fuzz_input.h"

#include "catalogue/watermark_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<Json> value = parseJson(inputBytes(data, size));
    if (!value)
        return 0;
    if (parseWatermarkColor(*value) > 0xFFFFFF)
        qFatal("a colour with an alpha channel");
    const WatermarkPolicy policy = parseWatermarkPolicy(*value);
    const double opacity = policy.effectiveOpacity();
    if (!(opacity >= WatermarkPolicy::minOpacity && opacity <= WatermarkPolicy::maxOpacity))
        qFatal("an opacity out of bounds");
    if (policy.color() > 0xFFFFFF)
        qFatal("a policy colour with an alpha channel");
    policy.colorName();
    policy.textColor();
    policy.shadowColor();
    policy.tileCount();
    policy.columnCount();
    policy.colorLuminance();
    if (value->is_object()) {
        for (auto it = value->begin(); it != value->end(); ++it)
            parseWatermarkColor(it.value());
    }
    return 0;
}
