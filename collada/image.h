// Images of library_images, and of effects and their profiles: the path of their init_from child
// and the file-name part of it, which is all the exporter keeps (textures are found next to the
// scene by the renderer).
#pragma once

#include <string>

#include "collada/element.h"

class CEl_Image : public CEl_Base {
public:
    CEl_Image() : CEl_Base(TypeImage) {}
    // Accepts only init_from; the last one wins.
    bool addChild(CEl_Base* child) override;

    const std::string& path() const { return path_; }
    // The part of the path after its last '/' or '\'.
    const std::string& fileName() const { return fileName_; }

private:
    std::string path_;
    std::string fileName_;
};

// The part of `path` after its last '/' or '\' (the whole path without one).
std::string imageFileName(const std::string& path);
