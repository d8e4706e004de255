// The states of the main dialog's list and the events that move it from one
// to the next, as one table: Sequence::Move does what it says, and the
// table in dialog/sequence.h and the drawing docs/sequence-states.dot are
// checked against it (tests/core/dialog_sequence_states_test.cpp).
#pragma once

#include <array>

namespace dialog {

enum class ListState { kNew, kLookingUp, kReading, kReadWaits, kShown, kClosed };

// kReread stands for the three events that ask for the folder's rows
// again: a change of the filter, a folder chosen, and an adaptation whose
// outcome changed the folder.
enum class ListEvent { kStart, kReread, kLookupEnded, kReadEnded, kClose };

// What a move does once the list is in its new state, so that the view,
// asking, finds the state it is told of.
enum class ListStep {
  kNone,
  kBusy,         // the list shows that it waits
  kCancelRead,   // the read in progress is cancelled and forgotten
  kTakeFolder,   // the folder the lookup found becomes the current folder
  kStartLookup,  // the start-folder lookup starts
  kStartRead,    // a read starts, with the folder and the filter as they are
  kShowRows,     // the read's rows are shown (with the folder, the first
                 // time), and the list no longer waits
};

struct ListMove {
  ListState from;
  ListEvent event;
  ListState to;
  std::array<ListStep, 2> steps;  // in order; kNone where there are fewer
};

// Every move. A state and event that are not here cannot happen: no event
// comes in a state where nothing starts it (a read's end in New).
inline constexpr auto kListMoves = [] {
  using enum ListState;
  using enum ListEvent;
  using enum ListStep;
  return std::to_array<ListMove>({
      {kNew, kStart, kLookingUp, {kBusy, kStartLookup}},
      // Start reads under the filter as it then is.
      {kNew, kReread, kNew, {}},
      {kNew, kClose, kClosed, {}},

      // The read that follows the lookup takes the filter as it then is.
      {kLookingUp, kReread, kLookingUp, {kBusy}},
      {kLookingUp, kLookupEnded, kReading, {kTakeFolder, kStartRead}},
      {kLookingUp, kClose, kClosed, {}},

      {kReading, kReread, kReadWaits, {kBusy, kCancelRead}},
      {kReading, kReadEnded, kShown, {kShowRows}},
      {kReading, kClose, kClosed, {kCancelRead}},

      // The cancelled read's thread has returned: the newest request
      // starts, with the folder and the filter as they are now.
      {kReadWaits, kReread, kReadWaits, {kBusy}},
      {kReadWaits, kReadEnded, kReading, {kStartRead}},
      {kReadWaits, kClose, kClosed, {}},

      {kShown, kReread, kReading, {kBusy, kStartRead}},
      {kShown, kClose, kClosed, {}},

      // Late ends are dropped.
      {kClosed, kReread, kClosed, {}},
      {kClosed, kLookupEnded, kClosed, {}},
      {kClosed, kReadEnded, kClosed, {}},
      {kClosed, kClose, kClosed, {}},
  });
}();

// The move of `event` in `state`, or null where it cannot happen.
constexpr const ListMove* FindListMove(ListState state, ListEvent event) {
  for (const ListMove& move : kListMoves) {
    if (move.from == state && move.event == event) return &move;
  }
  return nullptr;
}

}  // namespace dialog
