// FXVerticalFrameImage: a vertical frame that paints an image, placed by its justify options,
// behind its children (the about box's picture).
#pragma once

#include <fx.h>

#include <memory>

class FXVerticalFrameImage : public FXVerticalFrame {
    FXDECLARE(FXVerticalFrameImage)
public:
    // Takes ownership of `image` (may be null).
    FXVerticalFrameImage(FXComposite* parent, FXImage* image, FXuint opts = 0, FXint x = 0, FXint y = 0, FXint w = 0,
                         FXint h = 0, FXint pl = DEFAULT_SPACING, FXint pr = DEFAULT_SPACING,
                         FXint pt = DEFAULT_SPACING, FXint pb = DEFAULT_SPACING, FXint hs = DEFAULT_SPACING,
                         FXint vs = DEFAULT_SPACING);

    void create() override;
    FXint getDefaultWidth() override;
    FXint getDefaultHeight() override;
    FXImage* getImage() const { return image.get(); }

    long onPaint(FXObject* sender, FXSelector sel, void* data);

protected:
    FXVerticalFrameImage() = default;

private:
    std::unique_ptr<FXImage> image;
};
