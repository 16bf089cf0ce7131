// The clipboard's formats: standard and registered ones kept in the order set, enumerated back,
// read one by one; a format not there cannot be read. And the global memory blocks and the
// plain data object beside it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/shell/KWClipboard.h"
#include "client/shell/KWOle.h"

namespace {

// The clipboard is static state shared by the whole process, so it is reset on both sides of a
// test. Otherwise formats set in one test would turn up in the enumeration of the next.
class ShellClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { Shell::Clipboard::Reset(); }
  void TearDown() override { Shell::Clipboard::Reset(); }
};

// Built from the character range, so no terminator is added: "<i>hi</i>" gives 9 bytes, the same
// length that SetData is given.
std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST_F(ShellClipboardTest, FormatsStayInTheOrderSetAndEnumerateBack) {
  const DWORD html = Shell::RegisterClipboardFormat(kCF_HtmlFormatName);
  const DWORD rich = Shell::RegisterClipboardFormat(u"Vela_RichEdit_Format");
  // Registered ids start at this bound, which keeps them apart from the standard formats.
  EXPECT_GE(html, kCF_FirstRegistered);
  EXPECT_NE(html, rich);
  EXPECT_EQ(Shell::RegisterClipboardFormat(u"html format"), html);  // names ignore case
  std::u16string name;
  ASSERT_TRUE(Shell::GetClipboardFormatName(rich, &name));
  EXPECT_EQ(name, u"Vela_RichEdit_Format");
  // A standard format was never registered under a name, so the lookup fails.
  EXPECT_FALSE(Shell::GetClipboardFormatName(kCF_UNICODETEXT, &name));

  const std::u16string text = u"hi";
  ASSERT_TRUE(Shell::Clipboard::Open(0));
  ASSERT_TRUE(Shell::Clipboard::Empty());
  // The size is in bytes and takes in the terminator: (2 + 1) * 2 = 6 for "hi".
  ASSERT_TRUE(Shell::Clipboard::SetData(kCF_UNICODETEXT, text.c_str(), (text.size() + 1) * 2));
  ASSERT_TRUE(Shell::Clipboard::SetData(html, "<b>hi</b>", 9));
  HGLOBAL block = Shell::Global::Alloc(kGMEM_MOVEABLE, 4);
  std::memcpy(Shell::Global::Lock(block), "\x01\x02\x03\x04", 4);
  ASSERT_TRUE(Shell::Clipboard::SetDataHandle(rich, block));  // the clipboard owns it now
  // Setting a format again replaces its data in its place.
  ASSERT_TRUE(Shell::Clipboard::SetData(html, "<i>hi</i>", 9));
  ASSERT_TRUE(Shell::Clipboard::Close());

  std::vector<DWORD> order;
  // EnumFormats takes the previous format and returns the next one. Zero both starts the walk and
  // ends it.
  for (DWORD f = Shell::Clipboard::EnumFormats(0); f; f = Shell::Clipboard::EnumFormats(f)) order.push_back(f);
  // html was written again after rich, yet it keeps its second place.
  EXPECT_EQ(order, (std::vector<DWORD>{kCF_UNICODETEXT, html, rich}));
  EXPECT_EQ(Shell::Clipboard::CountFormats(), 3u);

  std::vector<unsigned char> bytes;
  ASSERT_TRUE(Shell::Clipboard::GetData(html, &bytes));
  EXPECT_EQ(bytes, Bytes("<i>hi</i>"));
  // The handle is a copy that belongs to the caller, which is why it is freed below.
  HGLOBAL copy = Shell::Clipboard::GetDataHandle(rich);
  ASSERT_TRUE(copy);
  EXPECT_EQ(Shell::Global::Size(copy), 4u);
  EXPECT_EQ(std::memcmp(Shell::Global::Lock(copy), "\x01\x02\x03\x04", 4), 0);
  Shell::Global::Free(copy);
  CKWStringW unicode;
  ASSERT_TRUE(Shell::Clipboard::GetUnicodeText(&unicode));
  EXPECT_EQ(unicode.str(), u"hi");
  // The clipboard still holds its formats here, so the block handed over with SetDataHandle no
  // longer counts as live. A leaked copy would show up as 1.
  EXPECT_EQ(Shell::Global::LiveCount(), 0u);
}

TEST_F(ShellClipboardTest, AFormatNotThereCannotBeRead) {
  // Registering a name only yields an id; it puts no data on the clipboard.
  const DWORD missing = Shell::RegisterClipboardFormat(u"NotOnTheClipboard");
  ASSERT_TRUE(Shell::Clipboard::Open(0));
  ASSERT_TRUE(Shell::Clipboard::SetData(kCF_TEXT, "x", 2));
  ASSERT_TRUE(Shell::Clipboard::Close());
  // Filled beforehand to show that a failed read leaves the caller's bytes alone.
  std::vector<unsigned char> bytes = Bytes("kept");
  EXPECT_FALSE(Shell::Clipboard::GetData(missing, &bytes));
  EXPECT_EQ(bytes, Bytes("kept"));
  EXPECT_FALSE(Shell::Clipboard::GetDataHandle(missing));
  EXPECT_FALSE(Shell::Clipboard::HasFormat(missing));
  EXPECT_FALSE(Shell::Clipboard::GetUnicodeText(nullptr));
  // A format that is not there ends the walk; it does not start again from the first.
  EXPECT_EQ(Shell::Clipboard::EnumFormats(missing), 0u);
  // Writing needs the clipboard open.
  EXPECT_FALSE(Shell::Clipboard::SetData(missing, "x", 1));
  EXPECT_FALSE(Shell::Clipboard::HasFormat(missing));
}

TEST(ShellDataObject, OneEntryPerFormatCopiedOutAndCheckedByMedium) {
  CKWComPtr<IKWDataObject> data;
  ASSERT_EQ(Shell::Ole::CreateDataObject(&data), S_OK);
  const DWORD format = Shell::RegisterClipboardFormat(u"COLLECT_OLE_DRAG_DROP_FORMAT");
  ASSERT_EQ(Shell::Ole::SetBytes(data, format, "abcd", 4), S_OK);
  ASSERT_EQ(Shell::Ole::SetBytes(data, format, "wxyz", 4), S_OK);  // replaces, the first is freed
  // Two blocks were made for the same format, so a count of 2 would mean that the replaced one
  // leaked. The count covers the whole process, so earlier tests must have freed theirs as well.
  EXPECT_EQ(Shell::Global::LiveCount(), 1u);
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(Shell::Ole::GetBytes(data, format, &bytes));
  EXPECT_EQ(bytes, Bytes("wxyz"));

  KWFormatEtc fe;
  fe.cfFormat = format;
  fe.tymed = kTYMED_ISTREAM;
  KWStgMedium medium;
  EXPECT_EQ(data->GetData(&fe, &medium), kDV_E_TYMED);  // held in global memory only
  EXPECT_EQ(data->QueryGetData(&fe), S_OK);            // the medium is not compared
  fe.cfFormat = kCF_TEXT;
  EXPECT_EQ(data->QueryGetData(&fe), kDV_E_FORMATETC);
  EXPECT_EQ(data->GetData(&fe, &medium), kDV_E_FORMATETC);

  CKWComPtr<IKWEnumFormatEtc> formats;
  EXPECT_EQ(data->EnumFormatEtc(kDATADIR_SET, &formats), E_NOTIMPL);
  ASSERT_EQ(data->EnumFormatEtc(kDATADIR_GET, &formats), S_OK);
  KWFormatEtc got[2];
  ULONG fetched = 0;
  // Two entries are asked for and one exists: Next fills one, sets fetched to 1 and answers
  // S_FALSE, which is not a failure.
  EXPECT_EQ(formats->Next(2, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(got[0].cfFormat, format);

  // A stream medium is copied from its start.
  CKWComPtr<IKWStream> stream;
  ASSERT_EQ(Shell::Ole::CreateStreamOnHGlobal(nullptr, &stream), S_OK);
  // Writing leaves the stream's position at 6, its end. A copy taken from there would be empty, so
  // SetData has to copy from the start.
  stream->Write("stream", 6, nullptr);
  KWStgMedium given;
  given.tymed = kTYMED_ISTREAM;
  // Only lends the pointer: the smart pointer above stays the owner, and the FALSE passed to
  // SetData keeps the release on this side.
  given.pstm = stream.get();
  fe.cfFormat = kCF_TEXT;
  fe.tymed = kTYMED_ISTREAM;
  ASSERT_EQ(data->SetData(&fe, &given, FALSE), S_OK);  // not released: the object keeps a copy
  KWStgMedium out;
  ASSERT_EQ(data->GetData(&fe, &out), S_OK);
  CKWComPtr<IKWStream> copy;
  ASSERT_EQ(out.pstm->QueryInterface(KW_IID(IKWStream), reinterpret_cast<void**>(&copy)), S_OK);
  char read[8] = {};
  ULONG n = 0;
  // Asks for 8 bytes where 6 exist, so n, not the buffer size, says how much of it is valid.
  copy->Read(read, 8, &n);
  EXPECT_EQ(std::string(read, n), "stream");
  Shell::Ole::ReleaseStgMedium(&out);
  data = nullptr;
  // The stream and its copy are still held here and do not count; the block with "wxyz" went with
  // the data object.
  EXPECT_EQ(Shell::Global::LiveCount(), 0u);
}

}  // namespace
