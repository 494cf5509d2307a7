// Writes a level-2 LZH archive with Debian's Java LHA library (libjlha-java), whose encoders
// include the early -lh2- and -lh3- methods that no other available tool writes.
// Usage: java -cp jlha.jar:. WriteArchive METHOD ARCHIVE FILE...
import java.io.BufferedOutputStream;
import java.io.FileOutputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Date;
import jp.gr.java_conf.dangan.util.lha.LhaHeader;
import jp.gr.java_conf.dangan.util.lha.LhaOutputStream;

public class WriteArchive {
    public static void main(String[] args) throws Exception {
        String method = args[0];
        try (OutputStream file = new BufferedOutputStream(new FileOutputStream(args[1]));
             LhaOutputStream archive = new LhaOutputStream(file)) {
            for (int i = 2; i < args.length; ++i) {
                byte[] data = Files.readAllBytes(Paths.get(args[i]));
                LhaHeader header = new LhaHeader(Paths.get(args[i]).getFileName().toString(),
                                                 new Date(0));
                header.setCompressMethod(method);
                header.setHeaderLevel(2);
                archive.putNextEntry(header);
                archive.write(data);
                archive.closeEntry();
            }
        }
    }
}
