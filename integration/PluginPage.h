// Makes a page that the plug-in sent local: decodes its HTML, points its pictures at local
// copies (uploaded before, or taken from the browser's cache), cleans it and writes it into the
// temporary folder in the editor's page template.
#pragma once

#include <json/json.h>

#include <string>

#include "client/basalt/KWData.h"

namespace PluginPage {

// The entries {"uri", "type", "name"} of "pic_list"; false when the value is neither an array
// nor null (null gives an empty array).
bool ReadPicList(const Json::Value& value, CKWComPtr<IKWArray>& out);
// 1 Base64, 2 Base64 of gzip (inflated up to the page limit); false for anything else.
bool DecodeRawData(int encoding, const std::string& raw, std::string& bytes);
// Replaces the pictures it can resolve by "file:///" addresses of local files and appends the
// local paths in entry order; false only without an entry array.
bool ReplacePagePictures(IKWArray* entries, std::string& html, IKWArray* list);
// The cleaned page in the editor template, written as a new file of "TrovaryTempPath:"; the
// alias path, or empty when it could not be written.
CKWStringW WriteTempHtmlPage(const std::string& html);

}  // namespace PluginPage
