' A file URL whose path the host cannot make a FolderItem of arrives as the String of its
' absolute URL; the host exception of the FolderItem constructor does not reach the script.

Var v As Variant = ProbeNewValue("fileurl", "/unreachable/quill probe.txt")
Print VarType(v)
Print v
Print v IsA FolderItem

' Paths the host can reach still become FolderItems.
Var item As FolderItem = ProbeNewValue("fileurl", "/tmp/reachable.txt")
Print item.NativePath
