' Without the global method GetTrueFolderItem the plugin builds FolderItems through the host's
' FolderItem constructor, found by declaration.

Var item As FolderItem = ProbeNewValue("fileurl", "/tmp/quill probe/notes.txt")
Print item.NativePath
Var again As FolderItem = ProbeNewValue("fileurl", "/tmp")
Print again.NativePath
