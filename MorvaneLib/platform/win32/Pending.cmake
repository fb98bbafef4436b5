# Linux modules of the platform layer whose Windows back-end is still to be written; the Windows
# build leaves them out, and so cannot link the library, the programs or their tests yet.
set(win32_pending_modules
  FtpClient)
