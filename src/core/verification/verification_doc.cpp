#include "core/verification/verification_doc.hpp"

namespace vell::verification {

std::string build_verification_doc(std::string_view activity_id, const ActivityInfo& info) {
  std::string doc = "**Verifies** `" + info.requirement_id + "` — " + info.requirement_title +
                    "\n\n> " + info.requirement_statement + "\n\n**Activity** `" +
                    std::string(activity_id) + "` — " + info.activity_name;
  if (info.activity_status) doc += "\n\n- **Status**: " + *info.activity_status;
  if (info.activity_procedure) doc += "\n- **Procedure**: " + *info.activity_procedure;
  if (info.activity_expected_result) {
    doc += "\n- **Expected result**: " + *info.activity_expected_result;
  }
  return doc;
}

}  // namespace vell::verification
