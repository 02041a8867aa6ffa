/** @file
  The doubly linked list on which every collection of the system is built.

  A list head is a link of its own; an empty list's head points to itself in
  both directions.  Every routine except ListInit first checks the list it
  is given, so that a head that was never initialised (null links) is caught
  where it is used rather than where it crashes.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

BOOLEAN
InternalBaseLibIsListValid (
  IN CONST LIST_LINK  *List
  )
{
  ASSERT (List != NULL);
  ASSERT (List->ForwardLink != NULL);
  ASSERT (List->BackLink != NULL);
  return TRUE;
}

LIST_LINK *
ListInit (
  IN OUT LIST_LINK  *ListHead
  )
{
  ASSERT (ListHead != NULL);

  ListHead->ForwardLink = ListHead;
  ListHead->BackLink    = ListHead;
  return ListHead;
}

LIST_LINK *
ListPushFront (
  IN OUT LIST_LINK  *ListHead,
  IN OUT LIST_LINK  *Entry
  )
{
  ASSERT (InternalBaseLibIsListValid (ListHead));

  Entry->ForwardLink           = ListHead->ForwardLink;
  Entry->BackLink              = ListHead;
  Entry->ForwardLink->BackLink = Entry;
  ListHead->ForwardLink        = Entry;
  return ListHead;
}

LIST_LINK *
ListPushBack (
  IN OUT LIST_LINK  *ListHead,
  IN OUT LIST_LINK  *Entry
  )
{
  ASSERT (InternalBaseLibIsListValid (ListHead));

  Entry->ForwardLink           = ListHead;
  Entry->BackLink              = ListHead->BackLink;
  Entry->BackLink->ForwardLink = Entry;
  ListHead->BackLink           = Entry;
  return ListHead;
}

LIST_LINK *
GetFirstNode (
  IN CONST LIST_LINK  *List
  )
{
  ASSERT (InternalBaseLibIsListValid (List));

  return List->ForwardLink;
}

LIST_LINK *
ListNext (
  IN CONST LIST_LINK  *List,
  IN CONST LIST_LINK  *Node
  )
{
  ASSERT (InternalBaseLibIsListValid (List));

  return Node->ForwardLink;
}

LIST_LINK *
ListPrevious (
  IN CONST LIST_LINK  *List,
  IN CONST LIST_LINK  *Node
  )
{
  ASSERT (InternalBaseLibIsListValid (List));

  return Node->BackLink;
}

BOOLEAN
IsListEmpty (
  IN CONST LIST_LINK  *ListHead
  )
{
  ASSERT (InternalBaseLibIsListValid (ListHead));

  return (BOOLEAN)(ListHead->ForwardLink == ListHead);
}

BOOLEAN
ListIsHead (
  IN CONST LIST_LINK  *List,
  IN CONST LIST_LINK  *Node
  )
{
  ASSERT (InternalBaseLibIsListValid (List));

  return (BOOLEAN)(Node == List);
}

LIST_LINK *
ListUnlink (
  IN CONST LIST_LINK  *Entry
  )
{
  //
  // A link that points to itself is the head of an empty list, not an
  // entry: the caller has confused the two.
  //
  ASSERT (!IsListEmpty (Entry));

  Entry->ForwardLink->BackLink = Entry->BackLink;
  Entry->BackLink->ForwardLink = Entry->ForwardLink;
  return Entry->ForwardLink;
}

LIST_LINK *
ListExchange (
  IN OUT LIST_LINK  *FirstEntry,
  IN OUT LIST_LINK  *SecondEntry
  )
{
  LIST_LINK  *Next;

  if (FirstEntry == SecondEntry) {
    return SecondEntry;
  }

  ASSERT (InternalBaseLibIsListValid (FirstEntry));

  //
  // Take FirstEntry out and remember where it was.  Adjacent entries need
  // care: when one of them is the other's neighbour, "where it was" is
  // defined by the other entry itself.
  //
  Next = ListUnlink (FirstEntry);

  if (Next->BackLink == SecondEntry) {
    //
    // FirstEntry directly followed SecondEntry: putting it back in front of
    // SecondEntry exchanges the two.
    //
    ListPushBack (SecondEntry, FirstEntry);
    return SecondEntry;
  }

  ListPushFront (SecondEntry, FirstEntry);
  if (Next == SecondEntry) {
    //
    // SecondEntry directly followed FirstEntry: FirstEntry now follows it,
    // which is the whole exchange.
    //
    return SecondEntry;
  }

  ListUnlink (SecondEntry);
  ListPushBack (Next, SecondEntry);
  return SecondEntry;
}
