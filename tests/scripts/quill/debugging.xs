' The hidden shared property Debugging of the module QuillGlobalsZVK: off unless ZVKDEBUG is
' set, switched through the module or by its bare name, as host code does.
Print QuillGlobalsZVK.Debugging
QuillGlobalsZVK.Debugging = True
Print Debugging
Debugging = Not Debugging
Print QuillGlobalsZVK.Debugging
