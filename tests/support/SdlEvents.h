#pragma once
// Queues synthetic window-system events, as if the user had acted, so platform
// tests can drive the window without a person at the keyboard.
namespace SdlEvents {

void PushKeyDown(bool escape);  // Escape, or another key
// A press or a release of the key SDL calls name ("Right", "A").
void PushKey(const char* name, bool pressed);
void PushMouseMotion();
void PushWindowClose();
// What SDL reports when the user resizes the window, both events.
void PushWindowResized(int widthPx, int heightPx);

}  // namespace SdlEvents
