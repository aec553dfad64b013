// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace tarn::rule {

enum class EditAction { Add, Delete };

// The action as reports write it: "add" or "delete".
inline const char* actionText(EditAction action) {
    return action == EditAction::Add ? "add" : "delete";
}

}  // namespace tarn::rule
