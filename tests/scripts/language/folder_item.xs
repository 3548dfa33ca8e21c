' The host's FolderItem: made from a POSIX path or a file URL, its paths and name read, one level
' up and down, and the paths its constructor refuses. The root and /usr exist on every machine
' the host runs on; the other paths need not exist, and nothing is created.
Var f As New FolderItem("/nowhere/My File.txt", 3)
Print f.NativePath
Print f.URLPath
Print f.Name
Print f.Exists
Print f.Parent.NativePath
Print f.Parent.Parent.NativePath
Print f.Parent.Parent.Parent Is Nil
Var u As New FolderItem("file:///nowhere/a%20b/", 2)
Print u.NativePath
Print u.Child("c").NativePath
Print u.Child("") Is Nil
Var usr As New FolderItem("/usr")
Print usr.IsFolder
Print usr.URLPath
Print usr.Parent.Name
Print usr.TrueItem(0) Is Nil
Var first As FolderItem = usr.TrueItem(1)
Print first.Parent.NativePath
Print first.Exists
Print f IsA FolderItem
Try
  Var bad As New FolderItem("relative/path", 3)
  Print bad.NativePath
Catch e As UnsupportedFormatException
  Print e.Message
End Try
Try
  Var bad As New FolderItem("http://host/a", 2)
  Print bad.NativePath
Catch e As RuntimeException
  Print e.Message
End Try
