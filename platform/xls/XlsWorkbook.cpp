#include "xls/XlsWorkbook.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Record types.
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kExtSst = 0x00FF;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kNumberRecord = 0x0203;
constexpr std::uint16_t kWindow2 = 0x023E;

constexpr size_t kMaxRecordData = 8224;
constexpr std::uint16_t kCellXf = 15;  // the first cell format, after the 15 style formats

}  // namespace

// Builds one record at a time and hands it whole to a sink (or, without a
// sink, only counts it); knows the stream offset of every byte it puts.
class TRecordWriter {
 public:
  explicit TRecordWriter(TByteSink* sink) : sink_(sink) { body.reserve(kMaxRecordData); }

  // The running record's body; puts are little-endian.
  std::vector<std::uint8_t> body;
  void U8(unsigned value) { body.push_back(static_cast<std::uint8_t>(value)); }
  void U16(unsigned value) {
    U8(value & 0xFF);
    U8((value >> 8) & 0xFF);
  }
  void U32(std::uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
  void BeginRecord(std::uint16_t type) {
    type_ = type;
    body.clear();
  }
  void EndRecord() {
    const std::uint8_t header[4] = {static_cast<std::uint8_t>(type_), static_cast<std::uint8_t>(type_ >> 8),
                                    static_cast<std::uint8_t>(body.size()),
                                    static_cast<std::uint8_t>(body.size() >> 8)};
    if (sink_) {
      sink_->Append(header, sizeof header);
      sink_->Append(body.data(), body.size());
    }
    written_ += sizeof header + body.size();
    body.clear();
  }
  // A whole record with a fixed body.
  void Record(std::uint16_t type, std::initializer_list<std::uint8_t> bytes) {
    BeginRecord(type);
    body.insert(body.end(), bytes);
    EndRecord();
  }
  size_t RecordRoom() const { return kMaxRecordData - body.size(); }
  // Where the next byte put goes: in the stream, and from the running record's header.
  std::uint64_t StreamOffset() const { return written_ + 4 + body.size(); }
  size_t RecordOffset() const { return 4 + body.size(); }
  // Bytes of the records ended so far.
  std::uint64_t Written() const { return written_; }

 private:
  TByteSink* sink_;
  std::uint16_t type_ = 0;
  std::uint64_t written_ = 0;
};

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool NeedsTwoBytes(std::wstring_view text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c > 0xFF; });
}

void PutChars(TRecordWriter& out, std::wstring_view text, bool wide) {
  const size_t at = out.body.size();
  out.body.resize(at + text.size() * (wide ? 2 : 1));
  std::uint8_t* p = out.body.data() + at;
  if (wide) {
    for (wchar_t c : text) {
      *p++ = static_cast<std::uint8_t>(c);
      *p++ = static_cast<std::uint8_t>(c >> 8);
    }
  } else {
    for (wchar_t c : text) *p++ = static_cast<std::uint8_t>(c);
  }
}

// A short text with its length in one byte (font and sheet names).
void PutShortText(TRecordWriter& out, std::wstring_view text) {
  const bool wide = NeedsTwoBytes(text);
  out.U8(static_cast<unsigned>(text.size()));
  out.U8(wide ? 1 : 0);
  PutChars(out, text, wide);
}

void PutBof(TRecordWriter& out, unsigned kind) {
  out.BeginRecord(kBof);
  out.U16(0x0600);  // BIFF8
  out.U16(kind);    // 0x0005 workbook globals, 0x0010 worksheet
  out.U16(0x0DBB);  // build
  out.U16(0x07CC);  // year
  out.U32(0);       // file history
  out.U32(6);       // lowest version that can read it
  out.EndRecord();
}

void PutFont(TRecordWriter& out) {
  out.BeginRecord(kFont);
  out.U16(200);     // height, twips: 10 points
  out.U16(0);       // no italic, strike-out...
  out.U16(0x7FFF);  // automatic colour
  out.U16(400);     // normal weight
  out.U16(0);       // no super/subscript
  out.U8(0);        // no underline
  out.U8(0);        // family
  out.U8(0);        // character set
  out.U8(0);
  PutShortText(out, L"Arial");
  out.EndRecord();
}

void PutXf(TRecordWriter& out, bool style, unsigned usedAttributes) {
  out.BeginRecord(kXf);
  out.U16(0);                           // font 0
  out.U16(0);                           // number format 0, General
  out.U16(style ? 0xFFF5 : 0x0001);     // locked; a style has no parent, a cell's parent is style 0
  out.U8(0x20);                         // aligned to the bottom
  out.U8(0);                            // no rotation
  out.U8(0);                            // no indent
  out.U8(usedAttributes);
  out.U32(0);                           // no borders
  out.U32(0);
  out.U16(0x20C0);                      // pattern colours: automatic
  out.EndRecord();
}

// Writes the shared strings in an SST record and as many CONTINUE records
// as they need. A string's header never splits, nor a character, nor a
// surrogate pair; a CONTINUE that goes on with a string starts with the
// string's one-or-two-byte flag. Records where each bucket of bucketSize
// strings starts (stream offset, offset in its record) for EXTSST.
struct TBucketStart {
  std::uint32_t StreamOffset;
  std::uint16_t RecordOffset;
};

void PutSharedStrings(TRecordWriter& out, const std::vector<std::wstring_view>& texts, std::uint32_t references,
                      std::uint32_t bucketSize, std::vector<TBucketStart>& buckets) {
  out.BeginRecord(kSst);
  out.U32(references);
  out.U32(static_cast<std::uint32_t>(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::wstring_view text = texts[i];
    const bool wide = NeedsTwoBytes(text);
    const size_t unit = wide ? 2 : 1;
    if (out.RecordRoom() < 3 + (text.empty() ? 0 : unit)) {
      out.EndRecord();
      out.BeginRecord(kContinue);
    }
    if (i % bucketSize == 0)
      buckets.push_back({static_cast<std::uint32_t>(out.StreamOffset()), static_cast<std::uint16_t>(out.RecordOffset())});
    out.U16(static_cast<unsigned>(text.size()));
    out.U8(wide ? 1 : 0);
    size_t done = 0;
    while (done < text.size()) {
      size_t count = std::min(out.RecordRoom() / unit, text.size() - done);
      if (count > 0 && done + count < text.size() && text[done + count - 1] >= 0xD800 && text[done + count - 1] <= 0xDBFF)
        --count;
      if (count == 0) {
        out.EndRecord();
        out.BeginRecord(kContinue);
        out.U8(wide ? 1 : 0);
        continue;
      }
      PutChars(out, text.substr(done, count), wide);
      done += count;
    }
  }
  out.EndRecord();
}

// Reads text as IsXlsNumberText describes it. The value is exact: the
// digits (at most 15 significant ones) make an integer below 2^53 and the
// fraction's digits (at most 22) a power of ten that a double holds
// exactly, so one division rounds correctly.
bool ParseNumber(std::wstring_view text, double& value) {
  static const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (text.empty() || text.size() > 24 || text == L"-0") return false;
  size_t i = text[0] == L'-' ? 1 : 0;
  const size_t integerStart = i;
  std::uint64_t digits = 0;
  int significant = 0;
  if (i < text.size() && text[i] == L'0') {
    ++i;
  } else {
    for (; i < text.size() && IsDigit(text[i]); ++i, ++significant) digits = digits * 10 + (text[i] - L'0');
  }
  if (i == integerStart) return false;
  size_t fractionDigits = 0;
  if (i < text.size()) {
    if (text[i] != L'.') return false;
    const size_t fractionStart = ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      digits = digits * 10 + (text[i] - L'0');
      if (digits) ++significant;
    }
    fractionDigits = i - fractionStart;
    if (i != text.size() || fractionDigits == 0 || text[i - 1] == L'0') return false;
  }
  if (significant > 15) return false;
  value = static_cast<double>(digits) / kPowersOfTen[fractionDigits];
  if (integerStart) value = -value;
  return true;
}

void PutCellHeader(std::uint8_t* at, std::uint16_t type, std::uint16_t length, int row, int col) {
  const std::uint16_t fields[] = {type, length, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col), kCellXf};
  std::memcpy(at, fields, sizeof fields);  // the machine is little-endian, as the format
}

}  // namespace

bool IsXlsNumberText(std::wstring_view text) {
  double value;
  return ParseNumber(text, value);
}

TXlsWorkbookWriter::TXlsWorkbookWriter(const TXlsCells& cells, const UnicodeString& sheetName)
    : cells_(cells), sheetName_(sheetName.empty() ? L"Sheet1" : sheetName) {
  if (sheetName_.size() > 31 || sheetName_.find_first_of(L"[]:*?/\\") != UnicodeString::npos)
    throw EXlsError(L"\"" + sheetName_ + L"\" cannot name a sheet: at most 31 characters, none of [ ] : * ? / \\");
  rows_ = cells.Rows();
  columns_ = cells.Columns();
  if (rows_ > kXlsMaxRows)
    throw EXlsError(L"The grid has " + IntToStr(rows_) + L" rows to export; an XLS sheet holds at most " +
                    IntToStr(kXlsMaxRows) + L".");
  if (columns_ > kXlsMaxColumns)
    throw EXlsError(L"The grid has " + IntToStr(columns_) + L" columns; an XLS sheet holds at most " +
                    IntToStr(kXlsMaxColumns) + L".");
  rows_ = std::max(rows_, 0);
  columns_ = std::max(columns_, 0);
  codes_.resize(static_cast<size_t>(rows_) * static_cast<size_t>(columns_), kEmpty);
  firstRow_ = rows_;
  firstColumn_ = columns_;
  std::uint32_t* code = codes_.data();
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c, ++code) {
      const std::wstring_view text = cells.Cell(r, c);
      if (text.empty()) continue;
      if (text.size() > kXlsMaxCellLength)
        throw EXlsError(L"The cell in column " + IntToStr(c) + L", row " + IntToStr(r) + L" holds " +
                        IntToStr(static_cast<long long>(text.size())) + L" characters; an XLS cell holds at most " +
                        IntToStr(static_cast<long long>(kXlsMaxCellLength)) + L".");
      double value;
      if (ParseNumber(text, value)) {
        *code = kNumber;
      } else {
        *code = strings_.Add(text);
        ++textCells_;
      }
      firstRow_ = std::min(firstRow_, r);
      endRow_ = r + 1;
      firstColumn_ = std::min(firstColumn_, c);
      endColumn_ = std::max(endColumn_, c + 1);
    }
  }
  if (endRow_ == 0) firstRow_ = firstColumn_ = 0;
}

void TXlsWorkbookWriter::PutGlobals(TRecordWriter& out, std::uint32_t sheetOffset) const {
  PutBof(out, 0x0005);
  out.Record(kCodePage, {0xB0, 0x04});  // 1200: texts are UTF-16
  out.BeginRecord(kWindow1);
  out.U16(0);       // position and size of the window, twips
  out.U16(0);
  out.U16(0x4000);
  out.U16(0x2000);
  out.U16(0x0038);  // scroll bars and sheet tabs shown
  out.U16(0);       // active sheet
  out.U16(0);       // first tab shown
  out.U16(1);       // selected sheets
  out.U16(600);     // width of the tab bar, per mille
  out.EndRecord();
  out.Record(kDateMode, {0, 0});  // dates count from 1900
  // Five fonts: the format skips index 4, so readers expect at least five.
  for (int i = 0; i < 5; ++i) PutFont(out);
  // The 15 style formats (the Normal style and its outline levels), then
  // the one cell format every cell uses.
  PutXf(out, true, 0x00);
  for (int i = 1; i < 15; ++i) PutXf(out, true, 0xF4);
  PutXf(out, false, 0x00);
  out.Record(kStyle, {0x00, 0x80, 0x00, 0xFF});  // built-in style Normal on format 0

  out.BeginRecord(kBoundSheet);
  out.U32(sheetOffset);  // where the sheet's BOF starts
  out.U16(0);  // visible worksheet
  PutShortText(out, sheetName_);
  out.EndRecord();

  const std::uint32_t bucketSize = std::max<std::uint32_t>(8, (strings_.Count() + 127) / 128);
  std::vector<TBucketStart> buckets;
  PutSharedStrings(out, strings_.Texts(), textCells_, bucketSize, buckets);
  out.BeginRecord(kExtSst);
  out.U16(bucketSize);
  for (const TBucketStart& bucket : buckets) {
    out.U32(bucket.StreamOffset);
    out.U16(bucket.RecordOffset);
    out.U16(0);
  }
  out.EndRecord();
  out.Record(kEof, {});
}

void TXlsWorkbookWriter::WriteSheet(TByteSink& sink) const {
  TRecordWriter head(&sink);
  PutBof(head, 0x0010);
  head.BeginRecord(kDimensions);
  head.U32(static_cast<std::uint32_t>(firstRow_));
  head.U32(static_cast<std::uint32_t>(endRow_));
  head.U16(static_cast<unsigned>(firstColumn_));
  head.U16(static_cast<unsigned>(endColumn_));
  head.U16(0);
  head.EndRecord();

  // Cell records go out in blocks.
  std::vector<std::uint8_t> block(1 << 16);
  size_t used = 0;
  const std::uint32_t* code = codes_.data();
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c, ++code) {
      if (*code == kEmpty) continue;
      if (block.size() - used < 18) {
        sink.Append(block.data(), used);
        used = 0;
      }
      std::uint8_t* record = block.data() + used;
      if (*code != kNumber) {
        PutCellHeader(record, kLabelSst, 10, r, c);
        std::memcpy(record + 10, code, 4);
        used += 14;
        continue;
      }
      double value = 0;
      ParseNumber(cells_.Cell(r, c), value);
      // Whole numbers of 30 bits fit an RK value: the number shifted left
      // by two, with the "integer" flag.
      if (value >= -(1 << 29) && value < (1 << 29) && value == std::trunc(value)) {
        const std::uint32_t rk = (static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) << 2) | 2;
        PutCellHeader(record, kRk, 10, r, c);
        std::memcpy(record + 10, &rk, 4);
        used += 14;
      } else {
        PutCellHeader(record, kNumberRecord, 14, r, c);
        std::memcpy(record + 10, &value, 8);
        used += 18;
      }
    }
  }
  sink.Append(block.data(), used);

  TRecordWriter tail(&sink);
  tail.BeginRecord(kWindow2);
  tail.U16(0x06B6);  // grid lines, headers, zeros, outline symbols shown; sheet selected and active
  tail.U16(0);       // top row shown
  tail.U16(0);       // left column shown
  tail.U32(0x40);    // automatic grid line colour
  tail.U16(0);       // zoom: defaults
  tail.U16(0);
  tail.U32(0);
  tail.EndRecord();
  tail.Record(kEof, {});
}

void TXlsWorkbookWriter::WriteTo(TByteSink& out) const {
  // The globals' size (where the sheet starts) from a counting pass first.
  TRecordWriter counter(nullptr);
  PutGlobals(counter, 0);
  TRecordWriter writer(&out);
  PutGlobals(writer, static_cast<std::uint32_t>(counter.Written()));
  WriteSheet(out);
}
