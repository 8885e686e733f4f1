/*
 * Turns the consent dialog state into its settings text and back; both functions must keep the
 * same spellings, or a written value could not be read again.
 */
#include "services/mediation/MediationSdk.h"

namespace svc {

std::string_view ToString(ConsentDialogState s) {
    switch (s) {
        case ConsentDialogState::Applies:
            return "applies";
        case ConsentDialogState::DoesNotApply:
            return "does_not_apply";
        case ConsentDialogState::NotDetermined:
            return "not_determined";
    }
    // Reached only by a value that matches no case above.
    return "not_determined";
}

std::optional<ConsentDialogState> ParseConsentDialogState(std::string_view text) {
    if (text == "applies") return ConsentDialogState::Applies;
    if (text == "does_not_apply") return ConsentDialogState::DoesNotApply;
    if (text == "not_determined") return ConsentDialogState::NotDetermined;
    // Matching is exact, so "Applies" gives no value.
    return std::nullopt;
}

}  // namespace svc
