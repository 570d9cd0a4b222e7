# Folders on the file systems a table is written to in the field, for the end-to-end scripts
# that check what a table leaves on each (sourced, for bash): tmpfs, and xfs and btrfs as sparse
# images loop-mounted, besides whatever file system the test's own folder is on. Mounting needs
# root and a system that allows it (not every container does); an image needs its mkfs. What
# cannot be made is said, with the reason, on one line starting with SKIP.
#
#   fs_mount KIND DIR MIB   mounts a new KIND (tmpfs, xfs or btrfs) of MIB MiB at DIR (made if
#                           need be); false, with the SKIP line, when it cannot
#   fs_unmount_all          unmounts what fs_mount mounted and removes the images
#
# xfs needs 300 MiB at least, btrfs 109 MiB; an image takes on disk only what is written to it.

fs_mounted=()

fs_mount() {
  local kind=$1 dir=$2 mib=$3 img=$2.img
  mkdir -p "$dir" || { echo "SKIP $kind: no folder $dir"; return 1; }
  if [ "$(id -u)" != 0 ]; then
    echo "SKIP $kind: mounting one needs root"
    return 1
  fi
  case $kind in
    tmpfs)
      mount -t tmpfs -o "size=${mib}m" chgtest "$dir" 2>/dev/null ||
        { echo "SKIP tmpfs: the system refused to mount one"; return 1; }
      ;;
    xfs | btrfs)
      command -v "mkfs.$kind" >/dev/null || { echo "SKIP $kind: no mkfs.$kind"; return 1; }
      if ! truncate -s "${mib}M" "$img" || ! "mkfs.$kind" -q -f "$img" >/dev/null 2>&1; then
        rm -f "$img"
        echo "SKIP $kind: mkfs.$kind could not make a $mib MiB image"
        return 1
      fi
      if ! mount -o loop "$img" "$dir" 2>/dev/null; then
        rm -f "$img"
        echo "SKIP $kind: the system refused to loop-mount an image (no loop devices?)"
        return 1
      fi
      ;;
    *) echo "SKIP $kind: not a file system these tests make"; return 1 ;;
  esac
  fs_mounted+=("$dir")
}

fs_unmount_all() {
  local dir
  for dir in "${fs_mounted[@]}"; do
    # Lazily when a process killed a moment ago still holds a file there.
    umount "$dir" 2>/dev/null || umount -l "$dir" 2>/dev/null
    rm -f "$dir.img"
  done
  fs_mounted=()
}
