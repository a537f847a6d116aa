// The record's writer thread: a start posts its events and goes on, and the events reach
// the record in the order they were posted, so that whoever asked for the start (a click
// on the menu, say) does not also wait for the record's file.
//
// Nothing posted is dropped: FlushRecord() returns once everything posted before it is
// written (ReadRecord calls it, so this process reads what it recorded), and the process's
// exit (or the unloading of the library holding this code) writes what is left before the
// thread ends. Where no thread can be had, or in a forked child, a post writes at once.
//
// Every function may be called from any thread.
#pragma once

#include <optional>
#include <vector>

#include "core/String.h"
#include "launch/StartRecord.h"

// Stamps the event now (when it has no time yet) and queues it for `folder`'s record.
void PostRecord(RecordEvent event, const std::optional<os::String>& folder);
// The same for events of one moment, queued together (one wake of the writer for all).
// `wake` false leaves the writer asleep: the caller has it woken soon by WakeRecordWriter()
// from another thread (a quick launch hands that to the reaper's thread, which its start has
// woken anyway), so that the click's thread does not pay for a second wake.
void PostRecords(std::vector<RecordEvent> events, const std::optional<os::String>& folder,
                 bool wake = true);
void WakeRecordWriter();
// Waits until every event posted before this call has been written (or counted as lost).
void FlushRecord();
