// The list's state table is written once, as kListMoves; the table in
// dialog/sequence.h and the drawing docs/sequence-states.dot must say the
// same, or a reader is told of moves the code does not make.
#include "dialog/sequence_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using dialog::ListEvent;
using dialog::ListMove;
using dialog::ListState;
using dialog::ListStep;

// Set by the build to the source tree, since the tests read the header and the drawing as files.
const std::string kSourceDir = VORANT_SOURCE_DIR;

// The names the table and the drawing give the states, events and steps.
const std::vector<std::pair<ListState, std::string>> kStates = {
    {ListState::kNew, "New"},         {ListState::kLookingUp, "LookingUp"},
    {ListState::kReading, "Reading"}, {ListState::kReadWaits, "ReadWaits"},
    {ListState::kShown, "Shown"},     {ListState::kClosed, "Closed"},
};
// The order here is the order of the table's columns, as that of kStates is the order of its rows.
// Reordering either means rewriting the table in the header.
const std::vector<std::pair<ListEvent, std::string>> kEvents = {
    {ListEvent::kStart, "Start"},
    {ListEvent::kReread, "Reread"},
    {ListEvent::kLookupEnded, "lookup ended"},
    {ListEvent::kReadEnded, "read ended"},
    {ListEvent::kClose, "Close"},
};

// A missing name fails the test without stopping it, and the question mark then shows up in the
// rendered table or edge.
template <typename Key>
std::string NameOf(const std::vector<std::pair<Key, std::string>>& names, Key key) {
  for (const auto& [k, name] : names) {
    if (k == key) return name;
  }
  ADD_FAILURE() << "a state or event without a name: " << static_cast<int>(key);
  return "?";
}

std::string StepName(ListStep step) {
  // There is no default, so that a compiler that checks enum switches can point out a new step
  // without a name.
  switch (step) {
    case ListStep::kNone: return "";
    case ListStep::kBusy: return "busy";
    case ListStep::kCancelRead: return "cancel";
    case ListStep::kTakeFolder: return "folder";
    case ListStep::kStartLookup: return "lookup";
    case ListStep::kStartRead: return "read";
    case ListStep::kShowRows: return "rows";
  }
  ADD_FAILURE() << "a step without a name: " << static_cast<int>(step);
  return "?";
}

std::vector<std::string> StepNames(const ListMove& move) {
  std::vector<std::string> names;
  for (ListStep step : move.steps) {
    // kNone fills the unused places of a move's steps and is left out of the names.
    if (step != ListStep::kNone) names.push_back(StepName(step));
  }
  return names;
}

std::string ReadSource(const std::string& path) {
  // Binary mode hands over the bytes without translating line ends; the table is compared with
  // plain \n. If the file cannot be opened, the text is empty and the comparisons fail as well.
  std::ifstream in(kSourceDir + "/" + path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Padded(std::string text, std::size_t width) {
  // The larger of the two sizes, so that a long text is not cut: it pushes its row out of line
  // instead. "lookup ended" fills the 12 characters of a column exactly.
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

std::string TableLine(const std::string& first, const std::vector<std::string>& cells) {
  std::string line = "//  " + Padded(first, 9);
  for (const std::string& cell : cells) line += " | " + Padded(cell, 12);
  // Trailing blanks go, as the header has none, but the bar before an empty last cell stays. The
  // leading slashes ensure that a character is found.
  line.erase(line.find_last_not_of(' ') + 1);
  return line + "\n";
}

// The table as dialog/sequence.h writes it: a row per state, a column per
// event; in a cell the steps one a line, then "-> state" where the list
// moves, "nothing" where it neither moves nor does anything, and "-" where
// the event cannot happen.
std::string RenderedTable() {
  std::vector<std::string> headings;
  for (const auto& [event, name] : kEvents) headings.push_back(name);
  std::string table = TableLine("", headings);
  table += "//  " + std::string(9, '-');
  // The plus stands under the bar of the rows above, because "-+-" is as wide as " | ".
  for (std::size_t i = 0; i < kEvents.size(); ++i) table += "-+-" + std::string(12, '-');
  table += "\n";
  for (const auto& [state, state_name] : kStates) {
    std::vector<std::vector<std::string>> cells;
    std::size_t lines = 1;
    for (const auto& [event, event_name] : kEvents) {
      const ListMove* move = dialog::FindListMove(state, event);
      std::vector<std::string> cell;
      // No move for this pair means that the event cannot happen in this state, which differs from
      // a move that does nothing.
      if (!move) {
        cell = {"-"};
      } else {
        cell = StepNames(*move);
        // The target is named just where the state changes. A move with steps that stays in its
        // state lists the steps alone; one with neither leaves the cell empty, which the next line
        // turns into "nothing".
        if (move->to != state) cell.push_back("-> " + NameOf(kStates, move->to));
        if (cell.empty()) cell = {"nothing"};
      }
      // The tallest cell decides how many lines the row takes; shorter cells are filled up with
      // empty texts below.
      lines = std::max(lines, cell.size());
      cells.push_back(cell);
    }
    for (std::size_t line = 0; line < lines; ++line) {
      std::vector<std::string> texts;
      for (const std::vector<std::string>& cell : cells) {
        texts.push_back(line < cell.size() ? cell[line] : "");
      }
      table += TableLine(line == 0 ? state_name : "", texts);
    }
  }
  return table;
}

TEST(SequenceStates, EachStateAndEventHasAtMostOneMove) {
  std::set<std::pair<ListState, ListEvent>> seen;
  for (const ListMove& move : dialog::kListMoves) {
    // The insert fails on a repeated pair. FindListMove hands back one move for a pair, so the
    // table would not show a second one.
    EXPECT_TRUE(seen.insert({move.from, move.event}).second)
        << NameOf(kStates, move.from) << " / " << NameOf(kEvents, move.event);
  }
}

TEST(SequenceStates, TheHeadersTableIsTheCodesTable) {
  const std::string header = ReadSource("dialog/sequence.h");
  const std::string table = RenderedTable();
  // Whole: a blank comment line before it and after it.
  EXPECT_NE(header.find("//\n" + table + "//\n"), std::string::npos)
      << "dialog/sequence.h does not hold the table of kListMoves; it reads:\n"
      << table;
}

// The edges of the drawing's list, each as "from -> to: label", labels with
// their line breaks read as spaces.
std::multiset<std::string> DrawnListEdges(const std::string& dot) {
  const std::size_t begin = dot.find("subgraph cluster_list");
  // The search starts one further on, so as not to find the same word again. If no subgraph
  // follows, end is npos and substr takes the rest.
  const std::size_t end = dot.find("subgraph", begin + 1);
  EXPECT_NE(begin, std::string::npos) << "no subgraph cluster_list";
  const std::string list = dot.substr(begin, end - begin);
  // Matches an edge with no attributes or with a label alone. An edge with a second attribute is
  // not matched, and its move is then reported as not drawn.
  const std::regex edge(R"re((\w+) -> (\w+)(?: \[label="((?:[^"\\]|\\.)*)"\])?;)re");
  std::multiset<std::string> edges;
  for (auto it = std::sregex_iterator(list.begin(), list.end(), edge); it != std::sregex_iterator();
       ++it) {
    // The pattern means a backslash and an n, as the drawing writes a line break. The break
    // replaces a blank: "busy,\nread" compares equal to "busy, read".
    const std::string label = std::regex_replace((*it)[3].str(), std::regex(R"(\\n)"), " ");
    edges.insert((*it)[1].str() + " -> " + (*it)[2].str() + ": " + label);
  }
  return edges;
}

TEST(SequenceStates, TheDrawingDrawsEveryMoveThatDoesSomething) {
  std::multiset<std::string> expected;
  for (const ListMove& move : dialog::kListMoves) {
    const std::vector<std::string> steps = StepNames(move);
    // The table shows such a move as "nothing", and the drawing leaves it out. A move with steps
    // that stays in its state is drawn as a loop.
    if (steps.empty() && move.to == move.from) continue;
    std::string label = NameOf(kEvents, move.event);
    // For example, Reread with the steps busy and read becomes "Reread / busy, read".
    for (std::size_t i = 0; i < steps.size(); ++i) label += (i == 0 ? " / " : ", ") + steps[i];
    expected.insert(NameOf(kStates, move.from) + " -> " + NameOf(kStates, move.to) + ": " + label);
  }
  const std::multiset<std::string> drawn = DrawnListEdges(ReadSource("docs/sequence-states.dot"));
  std::vector<std::string> missing, extra;
  // set_difference needs sorted input, which a multiset gives, and it counts repeats: an edge
  // drawn twice for one move ends up once in extra.
  std::set_difference(expected.begin(), expected.end(), drawn.begin(), drawn.end(),
                      std::back_inserter(missing));
  std::set_difference(drawn.begin(), drawn.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  for (const std::string& edge : missing) ADD_FAILURE() << "not drawn: " << edge;
  for (const std::string& edge : extra) ADD_FAILURE() << "drawn, but no move: " << edge;
}

}  // namespace
