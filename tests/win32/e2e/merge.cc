// The merge through the menu: its question with the merge's summary and the check box that deletes
// the tags the file lacks, No changing nothing, Yes with the box checked updating the edited tag
// and marking the missing one free, every other record and every id as it was; the workbook's
// merge of an unedited export changing no byte.
#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>

#include "base/gbk.h"
#include "e2e/driver.h"
#include "e2e/windows.h"
#include "support/gbk_text.h"
#include "support/project_files.h"
#include "tagdb/database.h"

namespace tavorin::e2e {

// Drives one project through an import, an edit of its CSV, a merge declined, the same merge
// accepted and a workbook round trip, in that order because each step starts from the files the
// last one left. Two byte copies of TAGNAME.DB carry the state: the one taken after the import is
// the reference for both answers to the merge, the one taken after the accepted merge for the
// workbook. A missing window, question or CSV row ends the scenario early, since the later steps
// would have nothing to work on.
void MergeImport(const Paths& paths) {
  BeginScenario(L"merge");
  const fs::path home = Fresh(paths, L"merge");
  const fs::path project = MakeProject(paths, L"工程 丁");
  WriteAll(home / L"TAVORIN.CFG", ConfigFileBytes(Gbk(project)));
  Program program(paths.exe);
  program.Start(home);
  const HWND main = program.WaitForMainWindow();
  if (!Check(main != nullptr, L"main window")) return;

  const Call first_import = Menu(main, kImportCommand);
  ExpectBox(program, main, kWarningCaption,
            QuestionWithSummary(L"13个变量（新增13，删除0，修改0，不变0）；未发现问题。"), IDYES,
            L"the first import");
  ExpectQuiet(program, first_import, main, L"the first import");
  const std::string database = ReadAll(project / L"TAGNAME.DB");

  // An engineer's edits: a description, and a row deleted.
  std::string csv = ReadAll(project / L"TAGNAME.CSV");
  // The text must be in the CSV: when find returns npos, replace throws std::out_of_range, which
  // wmain reports as a failed run.
  const std::string from = S("全部设备自检完成"_gbk);
  csv.replace(csv.find(from), from.size(), "全部设备已自检"_gbk);
  // The leading line break ties the match to the start of a row and the comma to the whole first
  // field, so a longer name or a description with the same characters does not match.
  const std::size_t removed = csv.find("\r\n" + S("操作员,"_gbk));
  // Without this return, npos + 2 would wrap to 1 and the erase would cut into the first line.
  if (!Check(removed != std::string::npos, L"the CSV has the row to delete")) return;
  // The count runs from the break before the row, two bytes ahead of where erasing starts, so it
  // takes in the row's own line break. With removed at 100 and the next break at 150, 50 bytes go,
  // 102 to 151.
  csv.erase(removed + 2, csv.find("\r\n", removed + 2) - removed);
  WriteAll(project / L"TAGNAME.CSV", csv);
  // The counts follow from the two edits: 1 changed and 11 unchanged make the 12 rows of the file,
  // and the deleted row is the 1 tag left over from the 13 imported.
  const std::wstring question =
      L"合并TAGNAME.CSV：12个变量（修改1，新增0，不变11，拒绝0）；"
      L"变量数据库中TAGNAME.CSV未列出的1个变量保留不变；未发现问题。\n"
      L"本次合并导入将修改系统原有变量数据库，是否继续?";

  const Call declined = Menu(main, kMergeCommand);
  HWND box = WaitForDialog(program.pid(), kWarningCaption);
  if (!Check(box != nullptr, L"the merge's question")) return;
  Shot(paths, L"merge-question");
  CheckEq(MessageText(box), question, L"the merge's question: its text");
  CheckEq(ControlText(box, kMergeOption),
          L"删除TAGNAME.CSV中没有的1个变量（标记为空闲，其他变量的索引和ID不变）",
          L"the merge's question: its check box");
  Check(::SendDlgItemMessageW(box, kMergeOption, BM_GETCHECK, 0, 0) == BST_UNCHECKED,
        L"the check box is off");
  Check(::GetWindow(box, GW_OWNER) == main, L"the merge's question: its owner");
  Press(box, IDNO);
  Check(WaitGone(box), L"No closes the question");
  ExpectQuiet(program, declined, main, L"the merge answered No");
  Check(ReadAll(project / L"TAGNAME.DB") == database, L"No leaves TAGNAME.DB as it was");

  const Call accepted = Menu(main, kMergeCommand);
  box = WaitForDialog(program.pid(), kWarningCaption);
  if (!Check(box != nullptr, L"the merge's question again")) return;
  ::SendDlgItemMessageW(box, kMergeOption, BM_CLICK, 0, 0);
  Check(::SendDlgItemMessageW(box, kMergeOption, BM_GETCHECK, 0, 0) == BST_CHECKED,
        L"the check box is on");
  Press(box, IDYES);
  Check(WaitGone(box), L"Yes closes the question");
  ExpectQuiet(program, accepted, main, L"the merge answered Yes");

  const std::string merged = ReadAll(project / L"TAGNAME.DB");
  Check(ReadAll(project / L"TAGNAME.BAK") == database, L"the merge keeps TAGNAME.BAK");
  // Equal size shows that the edited record was not added a second time and that the freed one
  // still takes up its place.
  Check(merged.size() == database.size(), L"the merge appends nothing");
  const std::vector<TagRecord> before = UserRecords(database);
  const std::vector<TagRecord> after = UserRecords(merged);
  int changed = 0;
  int freed = 0;
  // Records are compared by position, so the counts must agree first. The loop stops at the first
  // mismatch, which leaves changed and freed incomplete.
  bool ids = before.size() == after.size();
  for (std::size_t i = 0; ids && i < before.size(); ++i) {
    const bool same = std::memcmp(before[i].data(), after[i].data(), TagRecord::kSize) == 0;
    if (after[i].Int(field::kId) == kFreeSlotId) {
      ++freed;
      // The name comes from the record before the merge, so freeing another tag's record fails
      // here.
      ids = before[i].Text(field::kName) == S("操作员"_gbk);
    } else {
      ids = after[i].Int(field::kId) == before[i].Int(field::kId);
      // A freed record differs in its bytes too, but is counted only in freed.
      if (!same) ++changed;
    }
  }
  Check(ids, L"every id as it was, the missing tag's record marked free");
  Check(changed == 1 && freed == 1, L"one record changed, one freed");
  CheckEq(std::to_wstring(NextIndexOf(merged) - kFirstUserIndex), L"12",
          L"nextIndex counts the tags that remain");

  // The workbook twin: the workbook of the merged database, merged back unedited, changes no
  // byte.
  const Call exported = Menu(main, kExportWorkbookCommand);
  ExpectQuiet(program, exported, main, L"the workbook export");
  const Call workbook_merge = Menu(main, kMergeWorkbookCommand);
  // The workbook was exported after the merge, so its 12 tags match the database and the question
  // has no clause about unlisted tags.
  ExpectBox(program, main, kWarningCaption,
            L"合并TAGNAME.XLSX：12个变量（修改0，新增0，不变12，拒绝0）；未发现问题。\n"
            L"本次合并导入将修改系统原有变量数据库，是否继续?",
            IDYES, L"the workbook merge's question");
  ExpectQuiet(program, workbook_merge, main, L"the workbook merge answered Yes");
  Check(ReadAll(project / L"TAGNAME.DB") == merged, L"the workbook merged back changes no byte");
}

}  // namespace tavorin::e2e
