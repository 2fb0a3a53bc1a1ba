#include "preview/KeyFocus.h"

#include <imgui.h>

#include <algorithm>

namespace KeyFocus {

bool FieldHasKeyboard() {
    // The active item, not io.WantCaptureKeyboard or io.WantTextInput: those
    // are set as a frame begins, so they would still hold the keys for the
    // turn after a field let go, and not yet for the turn after one was clicked.
    return ImGui::GetCurrentContext() != nullptr && ImGui::IsAnyItemActive();
}

bool ActsWhileFieldHasKeyboard(PreviewKey key) {
    return key == PreviewKey::Save || key == PreviewKey::Reload;
}

void DropKeysTheFieldTakes(std::vector<PreviewKey>& keys, bool overlayShown) {
    if (overlayShown && FieldHasKeyboard()) DropKeysAFieldTakes(keys);
}

void DropKeysAFieldTakes(std::vector<PreviewKey>& keys) {
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [](PreviewKey key) { return !ActsWhileFieldHasKeyboard(key); }),
               keys.end());
}

}  // namespace KeyFocus
