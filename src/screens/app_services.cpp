/*
 * Connects the sign-in answer to the catalogue, and the catalogue's policy and class-learning
 * parts to their holders.
 */
#include "screens/app_services.h"

#include "backend/sign_in_completion.h"

void connectBootstrap(SignInCompletion &completion, CatalogueStore &catalogue,
                      PolicyHolder &policy, ClassLearningHolder &classLearning)
{
    // The lambdas capture references, so all three holders must outlive the sinks set here.
    CatalogueStore::BootstrapSinks sinks;
    sinks.watermarkPolicy = [&policy](const Json &value) { policy.applyBootstrap(value); };
    sinks.classLearning = [&classLearning](const Json &value, bool pending) {
        classLearning.applyBootstrap(value, pending);
    };
    catalogue.setBootstrapSinks(std::move(sinks));
    completion.setCatalogueSink([&catalogue](const Json &answer) { catalogue.applyCatalogue(answer); });
}
