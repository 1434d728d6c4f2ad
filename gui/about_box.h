// CAboutBox: the about box, also shown once at start-up as a splash unless the user turned
// "Show at startup" off.
#pragma once

#include <fx.h>

#include "gui/artwork_data.h"

class CAboutBox : public FXDialogBox {
    FXDECLARE(CAboutBox)
public:
    enum { ID_SHOWSPLASH = 1 };
    // The mode selector that makes the box a start-up splash; any other value is about mode.
    static constexpr FXSelector SPLASH_MODE = 0xB0B0;

    // `settings` is the application's store (section "Program", key "ShowSplash"); it must
    // outlive the box. In splash mode with "ShowSplash" 0 the box builds nothing.
    CAboutBox(FXWindow* owner, const FXString& title, FXColor textColour, const ArtworkImage& picture, FXSelector mode,
              FXRegistry* settings);

    // Runs the box modally; in splash mode with the splash turned off returns 0 at once.
    FXuint execute(FXuint placement = PLACEMENT_OWNER) override;

    FXint showAtStartup() const { return showSplash; }

    long onCmdShowSplash(FXObject* sender, FXSelector sel, void* data);

protected:
    CAboutBox() = default;

private:
    bool SplashSuppressed() const { return mode == SPLASH_MODE && showSplash == 0; }

    FXint showSplash = 0;
    FXRegistry* settings = nullptr;
    FXSelector mode = 0;
};
