/** @file
  The tree of a folder volume's open entries.
**/

#include "FolderVolumeInternal.h"

#include <algorithm>

namespace Kov::Host {

std::shared_ptr<FileNode>
FileNode::MakeRoot ()
{
  return std::make_shared<FileNode>(nullptr, std::string ());
}

FileNode::FileNode (
  std::shared_ptr<FileNode>  Parent,
  std::string                Name
  ) : mParent (std::move (Parent)), mName (std::move (Name))
{
}

FileNode::~FileNode ()
{
  Detach ();
}

std::shared_ptr<FileNode>
FileNode::Child (
  const std::string  &Name
  )
{
  std::weak_ptr<FileNode>  &Slot  = mChildren[Name];
  std::shared_ptr<FileNode>  Child = Slot.lock ();
  if (Child == nullptr) {
    Child = std::make_shared<FileNode>(shared_from_this (), Name);
    Slot  = Child;
  }

  return Child;
}

std::vector<std::string>
FileNode::Path () const
{
  std::vector<std::string>  Names;
  for (const FileNode *Node = this; !Node->IsRoot (); Node = Node->mParent.get ()) {
    Names.push_back (Node->mName);
  }

  std::reverse (Names.begin (), Names.end ());
  return Names;
}

void
FileNode::MarkDeleted ()
{
  Detach ();
  mDeleted = true;
}

void
FileNode::MoveTo (
  const std::shared_ptr<FileNode>  &NewParent,
  std::string                      NewName
  )
{
  Detach ();
  mParent = NewParent;
  mName   = std::move (NewName);
  mParent->mChildren[mName] = weak_from_this ();
}

void
FileNode::Detach ()
{
  if ((mParent == nullptr) || mDeleted) {
    return;
  }

  //
  // The slot may hold a newer node of the same name (this one was deleted
  // or moved away and the name reused), which must stay.
  //
  auto  Found = mParent->mChildren.find (mName);
  if (Found == mParent->mChildren.end ()) {
    return;
  }

  std::shared_ptr<FileNode>  Current = Found->second.lock ();
  if ((Current == nullptr) || (Current.get () == this)) {
    mParent->mChildren.erase (Found);
  }
}

} // namespace Kov::Host
