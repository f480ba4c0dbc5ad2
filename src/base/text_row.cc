/*
 * Fills, copies and empties a row whose held fields lie end to end in one string, each found by
 * its offsets. Start empties the row before AddField or SetField fills it.
 */
#include "base/text_row.h"

namespace tavorin {

TextRow& TextRow::operator=(const TextRow& other) {
  if (this == &other) return *this;
  text_.clear();
  count_ = 0;
  // Fields that were views into a reader's buffer are copied into text_ too, so the copy needs no
  // view_.
  for (int n = 1; n <= other.field_count(); ++n) {
    const std::size_t begin = text_.size();
    text_ += other.Field(n);
    AddHeld(begin);
  }
  line_number_ = other.line_number_;
  sheet_ = other.sheet_;
  has_text_ = other.has_text_;
  too_long_ = other.too_long_;
  replaced_ = other.replaced_;
  out_of_order_ = other.out_of_order_;
  cells_out_of_order_ = other.cells_out_of_order_;
  return *this;
}

void TextRow::Start(std::int64_t line) {
  Clear();
  line_number_ = line;
}

void TextRow::AddField(std::string_view text) {
  const std::size_t begin = text_.size();
  text_ += text;
  AddHeld(begin);
  if (!text.empty()) has_text_ = true;
}

void TextRow::SetField(int n, std::string_view text) {
  if (n > field_count()) {
    while (field_count() < n - 1) AddHeld(text_.size());
    AddField(text);
    return;
  }
  // A field given again (cells out of order): the row is laid anew around it.
  std::vector<std::string> before;
  // Copied out first, because Field(i) may point into text_, which is cleared next.
  for (int i = 1; i <= field_count(); ++i) before.emplace_back(i == n ? text : Field(i));
  text_.clear();
  count_ = 0;
  // AddField only sets this, so it is worked out again in case the replaced field alone had text.
  has_text_ = false;
  for (const std::string& field : before) AddField(field);
}

void TextRow::Clear() {
  text_.clear();
  count_ = 0;
  sheet_.clear();
  line_number_ = 0;
  has_text_ = false;
  too_long_ = false;
  replaced_ = 0;
  out_of_order_ = false;
  cells_out_of_order_ = false;
}

}  // namespace tavorin
