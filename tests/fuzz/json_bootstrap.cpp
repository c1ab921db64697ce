// The one JSON parse, the tolerant readers on whatever it gives, and a sign-in answer
// applied to the catalogue, the watermark policy and the class learning holder, exactly as
// the application wires them; then everything the pages read from the store.
#include "fuzz_input.h"

#include "backend/backend_client.h"
#include "backend/backend_transport.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "catalogue/policy_holder.h"
#include "core/message_bar.h"
#include "core/tolerant_readers.h"

#include <QCoreApplication>

namespace {

// Applying a bootstrap must not call the backend; an exchange would be a finding too.
class NoTransport : public BackendTransport
{
public:
    QCoro::Task<Json> exchange(Json) override
    {
        qFatal("a bootstrap apply called the backend");
        co_return Json();
    }
};

struct Holders
{
    BackendClient backend{std::make_unique<NoTransport>()};
    MessageBar messages;
    PolicyHolder policy;
    ClassLearningHolder classLearning{backend};
    CatalogueStore catalogue{backend, messages};

    Holders()
    {
        CatalogueStore::BootstrapSinks sinks;
        sinks.watermarkPolicy = [this](const Json &value) { policy.applyBootstrap(value); };
        sinks.classLearning = [this](const Json &value, bool pending) {
            classLearning.applyBootstrap(value, pending);
        };
        catalogue.setBootstrapSinks(std::move(sinks));
    }
};

Holders &holders()
{
    static int argc = 1;
    static char name[] = "fuzz_json_bootstrap";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Holders instance;
    return instance;
}

// Every reader on one value; none may fail, whatever the value is.
void readAllWays(const Json &value)
{
    cleanText(value, QStringLiteral("fallback"));
    readInt(value);
    readNumber(value);
    holdsNumber(value);
    readTextList(value);
    isTextual(value);
    textForm(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Holders &state = holders();
    const std::optional<Json> parsed = parseJson(inputBytes(data, size));
    if (!parsed)
        return 0;
    const Json &answer = *parsed;
    readAllWays(answer);
    if (answer.is_object()) {
        for (auto it = answer.begin(); it != answer.end(); ++it) {
            readAllWays(it.value());
            readAllWays(fieldOf(answer, it.key().c_str()));
            objectOf(answer, it.key().c_str());
        }
        keysOf(answer);
        firstText({{answer, "msg"}, {answer, "message"}});
        // Round trip: once dumped, a value reads back to the same text. (The first dump may
        // differ from the input: a number beyond a double's range reads as infinite and
        // dumps as null.)
        const QByteArray dumped = dumpJson(answer);
        const std::optional<Json> again = parseJson(dumped);
        if (!again || dumpJson(*again) != dumped)
            qFatal("a dumped value did not read back to the same text");
    }

    state.catalogue.applyCatalogue(answer);
    for (const CourseRecord &course : state.catalogue.courses())
        state.catalogue.courseLabelInStore(course);
    for (const LiveSessionRecord &session : state.catalogue.liveSessions())
        state.catalogue.courseLabelOf(session);
    for (const MaterialRecord &material : state.catalogue.materials())
        materialDetailLine(material);
    const WatermarkPolicy policy = state.policy.policy();
    policy.textColor();
    policy.shadowColor();
    return 0;
}
