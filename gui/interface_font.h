// The interface font the window layouts were drawn for.
#pragma once

namespace FX {
class FXApp;
}

// Sets the application's normal font to a compact 8-point sans-serif face: the main
// window and the options page have fixed pixel sizes that the larger default X11 font would
// clip. Call after FXApp::init and before any window is constructed.
void UseInterfaceFont(FX::FXApp* app, unsigned points = 8);
