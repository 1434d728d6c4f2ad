// CToolbarButton: a flat button that shows a hot icon under the cursor and a disabled icon
// when disabled. Registered with the toolkit; no window of the program creates one yet.
#pragma once

#include <fx.h>

class CToolbarButton : public FXButton {
    FXDECLARE(CToolbarButton)
public:
    CToolbarButton(FXComposite* parent, const FXString& text, FXIcon* icon = nullptr, FXObject* target = nullptr,
                   FXSelector selector = 0, FXuint opts = BUTTON_NORMAL, FXint x = 0, FXint y = 0, FXint w = 0,
                   FXint h = 0, FXint pl = DEFAULT_PAD, FXint pr = DEFAULT_PAD, FXint pt = DEFAULT_PAD,
                   FXint pb = DEFAULT_PAD);

    long onPaint(FXObject* sender, FXSelector sel, void* data);

protected:
    CToolbarButton() = default;

private:
    FXIcon* hotIcon = nullptr;
    FXIcon* disabledIcon = nullptr;
};
