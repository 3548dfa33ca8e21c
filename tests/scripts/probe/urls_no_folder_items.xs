' A host without GetTrueFolderItem and without either FolderItem constructor: every file URL
' arrives as the String of its absolute URL.

Var v As Variant = ProbeNewValue("fileurl", "/tmp/quill probe.txt")
Print VarType(v)
Print v
