// A scan of the module's sources for the resources they ask for by literal name: the string
// table's keys, the skin parts of "Misc\Trovary.xml", and the skin styles and classes given to
// elements; and what the resource folders hold of each.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ResourceScan {

// Where a name was asked for: "folder/file.cpp:line".
using Uses = std::map<std::string, std::set<std::string>>;

struct Asked {
  Uses stringKeys;
  Uses skinParts;
  Uses skinStyles;
  Uses skinClasses;
  // Files that join "Trovary.xml|" with a name the scan cannot read (a builder it does not know).
  std::set<std::string> unknownBuilders;
  // Every literal that is a plain name: the fields the code fills in formatted texts among them.
  std::set<std::string> names;
};

// The module's source folders below the source root.
const std::vector<std::string>& ModuleFolders();

// Scans every .cpp and .h below the folders of `root`.
Asked ScanSources(const std::string& root, const std::vector<std::string>& folders);

// The keys of a "key=value" string table file.
std::set<std::string> TableKeys(const std::string& file);
// The named fields ("$NAME$") of each text of a string table file that has any.
std::map<std::string, std::set<std::string>> TableFields(const std::string& file);

struct SkinNames {
  std::set<std::string> parts;
  std::set<std::string> styles;
  std::set<std::string> classes;
};
// Every <part>, <style> and <class> name of the XML files below a skin folder.
SkinNames ScanSkin(const std::string& folder);

// The asked names that `held` lacks, each with where it was asked for, one a line.
std::string Missing(const Uses& asked, const std::set<std::string>& held);

}  // namespace ResourceScan
