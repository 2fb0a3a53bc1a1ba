#pragma once
// Queues synthetic window-system events, as if the user had acted, so platform
// tests can drive the window without a person at the keyboard.
namespace SdlEvents {

void PushKeyDown(bool escape);  // Escape, or another key
void PushMouseMotion();
void PushWindowClose();

}  // namespace SdlEvents
