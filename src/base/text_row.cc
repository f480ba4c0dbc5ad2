#include "base/text_row.h"

namespace tavorin {

std::string_view TextRow::Field(int n) const {
  if (n < 1 || n > field_count()) return {};
  const std::size_t begin = n == 1 ? 0 : ends_[n - 2];
  return std::string_view(text_).substr(begin, ends_[n - 1] - begin);
}

void TextRow::Start(std::int64_t line) {
  Clear();
  line_number_ = line;
}

void TextRow::AddField(std::string_view text) {
  text_ += text;
  ends_.push_back(text_.size());
  if (!text.empty()) has_text_ = true;
}

void TextRow::SetField(int n, std::string_view text) {
  if (n > field_count()) {
    ends_.resize(static_cast<std::size_t>(n - 1), text_.size());
    AddField(text);
    return;
  }
  // A field given again (cells out of order): the row is laid anew around it.
  std::string before = text_;
  const std::vector<std::size_t> ends = ends_;
  text_.clear();
  ends_.clear();
  std::size_t begin = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const bool replaced = static_cast<int>(i) == n - 1;
    text_ += replaced ? text : std::string_view(before).substr(begin, ends[i] - begin);
    ends_.push_back(text_.size());
    begin = ends[i];
  }
  has_text_ = !text_.empty();
}

void TextRow::Clear() {
  text_.clear();
  ends_.clear();
  sheet_.clear();
  line_number_ = 0;
  has_text_ = false;
  too_long_ = false;
  replaced_ = 0;
  out_of_order_ = false;
  cells_out_of_order_ = false;
}

}  // namespace tavorin
