// The version comparison and the configuration check: two version texts split at the
// first NUL, compared both ways, and the rest read as an app configuration the way the
// config gate and the update check read it.
#include "fuzz_input.h"

#include "backend/app_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const SplitInput input = splitAtNul(inputBytes(data, size));
    const SplitInput versions = splitAtNul(input.first);
    const QString left = QString::fromUtf8(versions.first);
    const QString right = QString::fromUtf8(versions.rest);
    const int order = compareVersions(left, right);
    if (order < -1 || order > 1 || compareVersions(right, left) != -order)
        qFatal("the version order is not antisymmetric");
    if (compareVersions(left, left) != 0)
        qFatal("a version differs from itself");
    compareToCurrentVersion(left);

    const std::optional<Json> config = parseJson(input.rest);
    if (!config)
        return 0;
    isTrue(*config, "disabled");
    compareToCurrentVersion(textOf(*config, "minVersion", QStringLiteral("1.0.0")));
    compareToCurrentVersion(textOf(*config, "latestVersion"));
    textOf(*config, "notice");
    downloadLinkOf(*config);
    return 0;
}
