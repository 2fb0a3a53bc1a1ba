#pragma once
// Which of the preview's keys act while a field of the overlay holds the
// keyboard: a text field being typed in, or a value (or the playhead) being
// dragged, Dear ImGui's active item. Such a field keeps the keys it uses for
// itself: Space and the letters type, the arrows, Home and Page keys move the
// text cursor, Tab goes to the next field, Escape leaves the field, Ctrl+Z
// and Ctrl+Y undo and redo the typing. Saving (Ctrl+S) and reloading (F5)
// act as ever: they are no keys a field uses, and an author saving while a
// field is open expects the file written. The next key after the field lets
// go acts again. It reads the current ImGui context and changes nothing in it.
#include <vector>

#include "platform/PreviewKey.h"

namespace KeyFocus {

// True while an item of the current ImGui context is active; false without a context.
bool FieldHasKeyboard();

// True for the keys that act even while a field holds the keyboard.
bool ActsWhileFieldHasKeyboard(PreviewKey key);

// Drops from keys those a field takes, when overlayShown and a field holds
// the keyboard; a hidden overlay has no field.
void DropKeysTheFieldTakes(std::vector<PreviewKey>& keys, bool overlayShown);
// Drops from keys those a field would take, whatever holds the keyboard.
void DropKeysAFieldTakes(std::vector<PreviewKey>& keys);

}  // namespace KeyFocus
