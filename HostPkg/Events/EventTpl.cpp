/** @file
  Task priority levels and the dispatch of pending notifications.
**/

#include "EventRecord.h"

namespace Kov::Host {

EFI_TPL
EventService::RaiseTpl (
  EFI_TPL  NewTpl
  )
{
  EFI_TPL  OldTpl = mTpl;

  if (NewTpl > TPL_HIGH_LEVEL) {
    Tell ("RaiseTPL to " + std::to_string (NewTpl) + " above TPL_HIGH_LEVEL (image " + Caller () +
          "): the TPL stays " + std::to_string (OldTpl));
    return OldTpl;
  }

  if (NewTpl < OldTpl) {
    Tell ("RaiseTPL to " + std::to_string (NewTpl) + " below the current TPL " + std::to_string (OldTpl) +
          " (image " + Caller () + "): the TPL stays " + std::to_string (OldTpl));
    return OldTpl;
  }

  mTpl = NewTpl;
  return OldTpl;
}

void
EventService::RestoreTpl (
  EFI_TPL  OldTpl
  )
{
  if (OldTpl > mTpl) {
    Tell ("RestoreTPL to " + std::to_string (OldTpl) + " above the current TPL " + std::to_string (mTpl) +
          " (image " + Caller () + "): the TPL stays " + std::to_string (mTpl));
    return;
  }

  if (OldTpl < TPL_APPLICATION) {
    Tell ("RestoreTPL to " + std::to_string (OldTpl) + " below TPL_APPLICATION (image " + Caller () +
          "): the TPL stays " + std::to_string (mTpl));
    return;
  }

  mTpl = OldTpl;

  //
  // Leaving TPL_HIGH_LEVEL unmasks the timer: whatever fell due meanwhile
  // fires before the notifications run.
  //
  if (mTpl < TPL_HIGH_LEVEL) {
    FireDueTimers ();
  }

  DispatchNotifications ();
}

void
EventService::DispatchNotifications ()
{
  const EFI_TPL  Level = mTpl;

  for ( ; ;) {
    EFI_TPL  NotifyTpl = TPL_HIGH_LEVEL;

    while ((NotifyTpl > Level) && mPending[NotifyTpl].empty ()) {
      NotifyTpl--;
    }

    if (NotifyTpl <= Level) {
      break;
    }

    UINT64  Number = mPending[NotifyTpl].front ();

    mPending[NotifyTpl].pop_front ();

    //
    // A closed event leaves the queue, so a queued number always has its
    // record.  A signal-type event is unsignalled as its notification
    // starts, so that a signal during or after the call queues it again.
    //
    EVENT_RECORD      &Record  = *mEvents.at (Number);
    EFI_EVENT_NOTIFY  Function = Record.NotifyFunction;
    VOID              *Context = Record.NotifyContext;
    EFI_HANDLE        Owner    = Record.Owner;

    Record.Queued = false;
    if (Record.NotifySignal) {
      Record.Signalled = false;
    }

    mTpl = NotifyTpl;
    Function (EventValue (Number), Context);
    if (mTpl != NotifyTpl) {
      Tell ("a notification function (image " + NameOf (Owner) + ") returned at TPL " + std::to_string (mTpl) +
            " instead of " + std::to_string (NotifyTpl) + ": the TPL is put back");
    }

    mTpl = Level;
  }
}

} // namespace Kov::Host
