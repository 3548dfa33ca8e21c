' A walk through what the Quill plugin offers a script today.
' Run it with:  quill-host run examples/tour.xs
'
' The plugin registers a module, QuillGlobalsZVK. Its hidden shared property Debugging
' switches the plugin's debug log; it starts on when the host process has ZVKDEBUG=1
' (quill-host run --debug).
Print "Debugging is " + Str(QuillGlobalsZVK.Debugging)

' Module members are global names too.
Debugging = True
Print "Debugging is now " + Str(Debugging)
Debugging = False

' The host's own classes are there as well: the RuntimeException family.
Try
  Raise New UnsupportedOperationException("not yet", 3)
Catch e As RuntimeException
  Print e.Message + " (" + Str(e.ErrorNumber) + ")"
End Try
