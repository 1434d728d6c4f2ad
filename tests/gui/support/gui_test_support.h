// Helpers for the GUI tests: one application per test program (HOME pointed at a private
// folder first, so FOX's registry writes there), an event pump, answers to modal windows
// and screen read-back.
#pragma once

#include <fx.h>

#include <functional>
#include <string>
#include <vector>

namespace guitest {

// The test program's application ("Meshwright v2.05", "Tessaline"), created and initialised on
// first use; null when there is no X display.
FXApp* App();
// The private HOME folder the registry files go to.
const std::string& Home();

// Runs timers, events and GUI update passes until `done` holds or `timeoutMs` passes.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
void Pump(int milliseconds);

// Answers modal windows while alive: each time the application runs a modal loop, `answer`
// is called with the modal window and its result ends the loop (FOX's stopModal value). Return
// kLeaveOpen to keep the window open (the answer closed it itself or the test waits).
class ModalResponder {
public:
    static constexpr FXint kLeaveOpen = -12345;
    explicit ModalResponder(std::function<FXint(FXWindow* modal)> answer);
    ~ModalResponder();
    ModalResponder(const ModalResponder&) = delete;
    ModalResponder& operator=(const ModalResponder&) = delete;
    int answered() const;

private:
    FXObject* poller;
};

// Texts of every FXLabel below `window` (message box texts, dialog captions), depth first.
std::vector<std::string> LabelTexts(FXWindow* window);

// Reads the window's pixels, children included, back from the screen (the window must be shown,
// painted and not covered).
// Returns an image holding them (IMAGE_KEEP), owned by the caller.
FXImage* ReadBack(FXWindow* window);
// Writes an image as PNG; true on success.
bool SavePng(FXImage* image, const std::string& path);

}  // namespace guitest
