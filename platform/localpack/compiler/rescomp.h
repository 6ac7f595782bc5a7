// The resource compiler of the terminal's resource library: it reads a
// resource source (UTF-8 text, the format below) and writes a C++ source
// that defines the `zelv_resources` table of mfc/resource.h, every text in
// GBK. It runs at build time; the library built from its output is loaded
// with LoadLibrary and its resources read through the core's lookups.
//
// The resource source
// - One statement per line; blank lines and lines whose first non-blank
//   character is '#' are ignored. Keywords are lower case.
// - `string ID "text"`: string ID. Escapes in the quoted text: \" \\ \n \t.
// - `menu ID <<<` ... `>>>` and `dialog ID <<<` ... `>>>`: a menu or a dialog
//   template in the core's template syntax (mfc/dlgtemplate.h); the lines
//   between the opening line and a line that holds only `>>>` are the
//   template, kept as they stand.
// - `icon ID "file.ico"`: an icon group ID (RT_GROUP_ICON) with one RT_ICON
//   image per image of the .ico file (PNG or DIB images); the images are
//   numbered from 1 in the order they appear in the source.
// - `png ID "file.png"`: the custom type "PNG".
// - `bitmap ID "file.bmp"`: RT_BITMAP, the packed DIB of a BMP file.
// - File names are relative to the folder of the resource source.
// - IDs are decimal numbers from 1 to 65535; an ID is used once per kind.
//
// Texts (strings and templates) must be valid UTF-8 that GBK can hold.
//
// Errors: the first error ends the compilation with a message that names
// the line ("line 7: duplicate string 101 (first on line 3)"); nothing is
// written then, and an output file of an earlier run is left as it was.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace localpack {

enum class Kind { kString, kMenu, kDialog, kIconGroup, kIconImage, kPng, kBitmap };

struct Resource {
  Kind kind;
  unsigned id;
  int line;                        // where it was declared
  std::vector<std::uint8_t> data;  // the bytes the registry keeps
};

struct Compiled {
  std::vector<Resource> resources;  // in source order (icon images before their group)
  std::vector<std::string> files;   // the files read, for the build's dependencies
};

// Compiles the source text; `folder` is where its file names start from
// ("" for the current folder). False with *error set on the first error.
bool Compile(const std::string& text, const std::string& folder, Compiled* out, std::string* error);

// The C++ source that defines the table of `compiled`.
std::string GenerateSource(const Compiled& compiled, const std::string& sourceName);

// Compiles the file `source` into the C++ source `output` and, when
// `depfile` is not empty, writes a make-style dependency file naming every
// file read. Each file is written whole through a temporary file that is
// renamed over it. False with *error set ("<source>: line N: ...") when
// anything fails; then neither output is written.
bool CompileFile(const std::string& source, const std::string& output, const std::string& depfile, std::string* error);

}  // namespace localpack
