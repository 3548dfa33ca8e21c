' Strings become String Variants, the empty string included; a file URL becomes the FolderItem of
' its path, any other URL a String Variant of its absolute string.

Var s As Variant = ProbeNewValue("string", "Grüße, 世界")
Print VarType(s)
Print s
Var text As String = s
Print text.Length

Var empty As Variant = ProbeNewValue("string", "")
Print VarType(empty)
Print "[" + empty + "]"

Var web As Variant = ProbeNewValue("url", "https://example.com/a%20b?q=1#top")
Print VarType(web)
Print web

Var mail As Variant = ProbeNewValue("url", "mailto:someone@example.com")
Print mail

Var file As Variant = ProbeNewValue("fileurl", "/tmp/quill probe/notes.txt")
Print file IsA FolderItem
Var item As FolderItem = file
Print item.NativePath
Print item.Name

' The plugin passes the path on as the file system writes it, whatever it is.
Var folder As FolderItem = ProbeNewValue("fileurl", "/")
Print folder.NativePath
