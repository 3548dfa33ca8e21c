QuillGlobalsZVK.Debugging = 1
